// The data-model example in two halves: the logical model its builder writes, and the whole
// example with the physical tables that the data-modelling edit derives from it. The halves are
// apart so the logical part stands on its own where the derivation is not in the build.
#pragma once

#include "core/model/model.hpp"

namespace quav::core::sample {

// Nine elements, nine relationships, the view "dm-logical" laid out; `next_id` 9.
[[nodiscard]] model::Model build_data_model_logical();

// The logical part with the derived PostgreSQL tables in a database and schema of their own.
[[nodiscard]] model::Model build_data_model();

} // namespace quav::core::sample
