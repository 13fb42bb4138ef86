// The ancestor chain of nested elements (a table in its schema in its database). Parent ids
// are not checked when they are set, so the chain is safe against cycles and against parents
// that name no element.
#pragma once

#include "core/model/model.hpp"

#include <string_view>
#include <vector>

namespace quav::core::model {

// The ancestors of element `id`, nearest first; the ids are the model's own texts. A nesting
// cycle ends the chain before it repeats (A in B in A gives A the chain [B]; A in A gives []),
// a parent that names no element is the last entry, and an unknown `id` gives [].
[[nodiscard]] std::vector<std::string_view> ancestor_ids(const Model& model, std::string_view id);

// True when `a` is in the ancestor chain of `b`.
[[nodiscard]] bool is_ancestor_of(const Model& model, std::string_view a, std::string_view b);

} // namespace quav::core::model
