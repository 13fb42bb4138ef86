// What the example builders share beyond the public frame: the data-model example in two halves
// (the logical model its builder writes, and the whole example with the physical tables that the
// data-modelling edit derives from it, apart so the logical part stands on its own where the
// derivation is not in the build), and the stop for a builder's inconsistent rows.
#pragma once

#include "core/model/model.hpp"

#include <string_view>

namespace quav::core::sample {

// Nine elements, nine relationships, the view "dm-logical" laid out; `next_id` 9.
[[nodiscard]] model::Model build_data_model_logical();

// The logical part with the derived PostgreSQL tables in a database and schema of their own.
[[nodiscard]] model::Model build_data_model();

// Stops a builder whose own rows are inconsistent, naming the broken assumption; no caller could
// repair that, and with the built-in rows it never fires.
[[noreturn]] void broken_example(std::string_view message, std::string_view detail = {});

} // namespace quav::core::sample
