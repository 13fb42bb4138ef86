// Naming an element in a proposal: a change proposal may point at an element by its id, or by
// a reference that an earlier step of the same proposal introduced for an element it adds
// ("$orders" or "orders"), before that element has an id the proposer could know.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <map>
#include <string>
#include <string_view>

namespace quav::core::summary {

// Reference name to element id, as the proposal's earlier steps introduced them.
using ElementRefs = std::map<std::string, std::string, std::less<>>;

// The id `text` stands for: a reference of `refs`, with or without its leading "$", or the id
// of an element, relationship or view of `model`. NotFound otherwise.
[[nodiscard]] model::CoreResult<std::string>
resolve_element_ref_inner(const ElementRefs& refs, const model::Model& model, std::string_view text);

// The same, and the id must name an element of `model` (NotFound "element '{}'" otherwise).
[[nodiscard]] model::CoreResult<std::string> resolve_element_ref(const ElementRefs& refs, const model::Model& model,
                                                                 std::string_view text);

} // namespace quav::core::summary
