// Owner and facts of the data assets that the documentation exports (the data dictionary, the
// published site) and the later portfolio views show: one reading of "who owns this" and "what
// do we know about its runs, use and cost", so every page answers alike.
#pragma once

#include "core/model/model.hpp"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::portfolio {

// Element id to owner name, as the caller gathered it (the exports: from `owned_by` lines).
using OwnersMap = std::map<std::string, std::string, std::less<>>;

// The first of: the map's entry for the element; the entry of its parent, grandparent and so on;
// the element's own "owner" property; the empty text. An entry found is taken even when empty.
[[nodiscard]] std::string inherited_owner(const OwnersMap& owners, const model::Model& model,
                                          const model::Element& element);

// The element's properties under "health.", "usage." and "cost." (exact, case-sensitive), in
// key order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> asset_facts(const model::Element& element);

} // namespace quav::core::portfolio
