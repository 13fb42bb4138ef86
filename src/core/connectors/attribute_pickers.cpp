#include "core/connectors/attribute_pickers.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"

#include <limits>

namespace quav::core::connectors {

const CollibraAttribute* collibra_description_attribute(const CollibraAttribute& attribute) {
    const std::string type = base::ascii_lower(attribute.first);
    return type == "definition" || type == "description" ? &attribute : nullptr;
}

const CollibraAttribute* collibra_data_type_attribute(const CollibraAttribute& attribute) {
    return base::to_lower(attribute.first).find("data type") != std::string::npos ? &attribute : nullptr;
}

std::optional<std::string> variable_group_element_id(const base::json::Value& reference,
                                                     const std::unordered_map<std::int64_t, std::string>& groups) {
    if (!reference.is_object()) return std::nullopt;
    const auto id = reference.find("id");
    if (id == reference.end() || !id->is_number_integer()) return std::nullopt;
    if (id->is_number_unsigned() &&
        id->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    const auto found = groups.find(id->get<std::int64_t>());
    if (found == groups.end()) return std::nullopt;
    return found->second;
}

} // namespace quav::core::connectors
