// The steps with which the Azure estate scan picks items out of Resource Graph and management
// replies, and the checks that keep what a reply says from steering a request: resource ids
// and Log Analytics workspace ids are used in addresses only in their plain forms, and a Synapse
// development endpoint is followed only over https to a host under the Synapse domain.
#pragma once

#include "base/json/value.hpp"
#include "core/azure/azure_estate.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::azure {

// The 34 types the Resources query asks for, lower-cased, in the query's order.
[[nodiscard]] const std::vector<std::string>& estate_resource_types();

// Each type in single quotes, in order.
[[nodiscard]] std::vector<std::string> quote_resource_types(const std::vector<std::string>& types);

// Copies of the items whose "type" is a string equal to `type`, ASCII letters folded.
[[nodiscard]] std::vector<base::json::Value> resources_of_type(const std::vector<base::json::Value>& resources,
                                                               std::string_view type);

// A Log Analytics workspace's lower-cased id to its customer id.
using WorkspaceMap = std::unordered_map<std::string, std::string>;
[[nodiscard]] WorkspaceMap workspace_customer_ids(const std::vector<base::json::Value>& workspaces);

// The customer ids of the workspaces the components send to, each once, sorted.
[[nodiscard]] std::set<std::string> component_workspace_ids(const std::vector<base::json::Value>& components,
                                                            const WorkspaceMap& workspaces);

// One row of the runtime query's "/tables/0/rows".
[[nodiscard]] RuntimeDependency runtime_dependency(const base::json::Value& row);

// A config list answer's "properties" as "name=value" lines, names in byte order: a connection
// string's "value", an app setting's own text, else nothing after the "=".
[[nodiscard]] std::string settings_lines(const base::json::Value& answer);

// A workspace's development endpoint: "/properties/connectivityEndpoints/dev" without trailing
// slashes, else "https://" + name + `host_suffix`; none unless it is "https://" and a host that
// is `domain` or ends with "." + `domain`, with nothing after the host.
[[nodiscard]] std::optional<std::string> synapse_dev_endpoint(const base::json::Value& workspace,
                                                              std::string_view host_suffix, std::string_view domain);

// A GUID (8-4-4-4-12 hexadecimal digits), the only form a workspace id takes in a query address.
[[nodiscard]] bool is_customer_id(std::string_view text);

// The resource groups the resources' ids name ("/subscriptions/{}/resourceGroups/{}"), each once,
// in the rows' order, as resource-group rows (id, name, subscriptionId; no location): the groups
// when their own query failed.
[[nodiscard]] std::vector<base::json::Value> resource_groups_from_ids(const std::vector<base::json::Value>& resources);

} // namespace quav::core::azure
