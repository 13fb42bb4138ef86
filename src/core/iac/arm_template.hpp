// Azure Resource Manager templates: the resources a template declares (nested ones with their
// types and names made full from their parent), a readable name taken out of ARM expressions,
// and each "dependsOn" entry resolved to another resource of the same template.
#pragma once

#include "base/json/value.hpp"
#include "core/iac/iac_resource.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::iac {

// A symbolic name (empty in the array form) and the resource's object.
using ArmEntry = std::pair<std::string, const base::json::Value*>;

// A `resources` array (every item, no symbolic names) or object (members in key order).
[[nodiscard]] std::vector<ArmEntry> arm_resource_entries(const base::json::Value& resources);

// The single-quoted literals of an expression, left to right; empty ones included.
[[nodiscard]] std::vector<std::string> arm_expression_literals(std::string_view expression);

struct ArmParent {
    std::string type;
    std::string name;
};

// Appends one record per entry, each followed at once by those of its nested resources.
void walk_arm_resources(const std::vector<ArmEntry>& entries, const std::optional<ArmParent>& parent,
                        std::string_view file_name, std::vector<IacResource>& out);

// What a "dependsOn" entry is resolved against: each record's address, and its type and name
// lower-cased.
struct ArmIndexEntry {
    std::string address;
    std::string type;
    std::string name;
};
[[nodiscard]] std::vector<ArmIndexEntry> arm_resource_index(const std::vector<IacResource>& records);

// The records of one template, their "dependsOn" entries resolved to the addresses of the
// template's own resources.
[[nodiscard]] std::vector<IacResource> read_arm_template(const base::json::Value& template_value,
                                                         std::string_view file_name);

} // namespace quav::core::iac
