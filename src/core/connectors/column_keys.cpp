#include "core/connectors/column_keys.hpp"

#include "base/unicode_text.hpp"

namespace quav::core::connectors {

void mark_column_key(std::map<std::string, model::Element, std::less<>>& elements, std::string_view id,
                     std::string_view column, model::ColumnKey key) {
    const auto found = elements.find(id);
    if (found == elements.end()) return;
    for (model::Column& candidate : found->second.columns) {
        if (!base::ascii_equal_ignoring_case(candidate.name, column)) continue;
        if (!candidate.key.empty() && key != model::ColumnKey::primary) return;
        candidate.key = key;
        return;
    }
}

} // namespace quav::core::connectors
