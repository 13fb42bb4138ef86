#include "core/model/key_lines.hpp"

#include "core/model/property_keys.hpp"

namespace quav::core::model {

std::string_view column_pairs_of(const base::json::TextMap& properties) {
    const auto found = properties.find(kColumnPairs);
    return found == properties.end() ? std::string_view() : std::string_view(found->second);
}

bool may_point_at_itself(vocabulary::RelKind kind, const base::json::TextMap& properties) {
    return kind == vocabulary::RelKind::references || !column_pairs_of(properties).empty();
}

} // namespace quav::core::model
