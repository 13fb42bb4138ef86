#include "core/merge/database_selections.hpp"

#include <algorithm>

namespace quav::core::merge {

std::vector<const model::Element*>
tables_under_prefix(const std::map<std::string, model::Element, std::less<>>& elements, std::string_view prefix) {
    std::vector<const model::Element*> tables;
    for (auto at = elements.lower_bound(prefix); at != elements.end() && at->first.starts_with(prefix); ++at)
        if (at->second.kind == model::ElementKind::table) tables.push_back(&at->second);
    return tables;
}

std::vector<const model::Element*> tables_with_key_columns(std::vector<const model::Element*> tables) {
    std::erase_if(tables, [](const model::Element* table) {
        return std::ranges::none_of(table->columns, [](const model::Column& column) { return !column.key.empty(); });
    });
    return tables;
}

} // namespace quav::core::merge
