// The elements a database's data-model view shows, chosen from an import's elements: the tables
// whose ids lie under the database's object prefix ("sqlobj:{server}/{database}."), and of a
// large database only those that carry a key column. Shared by the database mappings.
#pragma once

#include "core/model/element.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::merge {

// Table-kind elements whose id begins with `prefix` (bytes, case counts), in id order.
[[nodiscard]] std::vector<const model::Element*>
tables_under_prefix(const std::map<std::string, model::Element, std::less<>>& elements, std::string_view prefix);

// Those with at least one column whose key text is not empty, in the same order.
[[nodiscard]] std::vector<const model::Element*> tables_with_key_columns(std::vector<const model::Element*> tables);

} // namespace quav::core::merge
