// The labels of the undo history: a short English text per edit ("Add Table Orders", "Move 3
// boxes", "Delete line Orders → Billing"), made from the operation and the model as it was
// before the edit. Names are looked up in that model; an id that names nothing stands for
// itself. A label is never empty.
#pragma once

#include "core/edit/op.hpp"
#include "core/model/model.hpp"

#include <span>
#include <string>

namespace quav::core::edit {

[[nodiscard]] std::string edit_label(const Op& op, const model::Model& model);

// True when every operation has the tag of the first; true for an empty list and for one.
[[nodiscard]] bool all_same_variant(std::span<const Op> ops);

// The batch label's name for the same test.
[[nodiscard]] inline bool same_op_kind(std::span<const Op> ops) { return all_same_variant(ops); }

} // namespace quav::core::edit
