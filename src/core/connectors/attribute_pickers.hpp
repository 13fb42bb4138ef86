// Three pickers two mappings apply to lists while they build elements: which of a Collibra
// column asset's attributes holds its description and which its data type, and which element a
// variable-group reference of an Azure DevOps pipeline definition stands for.
#pragma once

#include "base/json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace quav::core::connectors {

// (type name, value), as the Collibra mapping collects them per asset.
using CollibraAttribute = std::pair<std::string, std::string>;

// The attribute when its type is "definition" or "description", ASCII letters in any case,
// nothing trimmed.
[[nodiscard]] const CollibraAttribute* collibra_description_attribute(const CollibraAttribute& attribute);

// The attribute when its type, lower-cased, contains "data type".
[[nodiscard]] const CollibraAttribute* collibra_data_type_attribute(const CollibraAttribute& attribute);

// The element id mapped to the reference's "id", when that is a JSON integer in the signed 64-bit
// range and a key of the map.
[[nodiscard]] std::optional<std::string>
variable_group_element_id(const base::json::Value& reference, const std::unordered_map<std::int64_t, std::string>& groups);

} // namespace quav::core::connectors
