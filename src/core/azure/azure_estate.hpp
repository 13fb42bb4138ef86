// The Azure estate model: what one estate scan read (resources, resource groups, the endpoints
// named in web apps' settings, Data Factory and Synapse artefacts, Application Insights calls)
// turned into one import result, with the private-endpoint and VNet wiring, the configured
// connections, pipeline lineage and up to three views. Pure: no service is read, nothing fails.
//
// Every mapping step writes into one `EstateGraph`; links go in only through `insert_link`, so
// a link met twice keeps its first label and takes the later details.
#pragma once

#include "base/json/value.hpp"
#include "core/azure/azure_options.hpp"
#include "core/azure/azure_selections.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/element.hpp"
#include "core/scan/endpoint_scanner.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quav::core::azure {

// One summarised row of Application Insights dependency telemetry.
struct RuntimeDependency {
    std::string app_role;
    std::string dependency_type;
    std::string target;
    std::uint64_t calls = 0;
    std::uint64_t failed = 0;

    friend bool operator==(const RuntimeDependency&, const RuntimeDependency&) = default;
};

// The items of a factory's (or Synapse workspace's) three list calls.
struct FactoryContents {
    std::vector<base::json::Value> pipelines;
    std::vector<base::json::Value> datasets;
    std::vector<base::json::Value> linked_services;
};

struct AzureEstateScan {
    std::vector<base::json::Value> resources;
    std::vector<base::json::Value> resource_groups;
    std::vector<RuntimeDependency> runtime_calls;
    std::vector<std::string> warnings;
    // Keyed by the lower-cased resource id of the web app, factory or workspace.
    std::unordered_map<std::string, std::vector<scan::EndpointFinding>> app_setting_endpoints;
    std::unordered_map<std::string, FactoryContents> pipelines;
    std::unordered_map<std::string, std::vector<base::json::Value>> triggers;
};

struct EstateGraph {
    std::map<std::string, model::Element, std::less<>> elements;
    azure::AzureLinkMap links;
};

using LinkDetails = std::vector<std::pair<std::string, std::string>>;

// Nothing for a link from an element to itself; a new key takes the label and the details, a
// known key keeps its label and has each detail written over its properties.
void insert_link(EstateGraph& graph, vocabulary::RelKind kind, std::string_view source, std::string_view target,
                 std::string_view label, const LinkDetails& details);

// Kept when the id is new; a present element stays.
void insert_if_absent(EstateGraph& graph, model::Element element);

// The lower-cased id before the first "/subnets/" (all of it without one).
[[nodiscard]] std::string vnet_of_subnet(std::string_view subnet_id);

// The value at a JSON pointer ("/properties/subnet/id", "/inputs/0/referenceName"), or null;
// array steps take a decimal index.
[[nodiscard]] const base::json::Value& value_at(const base::json::Value& value, std::string_view pointer);
// The string at a JSON pointer, or the empty text.
[[nodiscard]] std::string text_at(const base::json::Value& value, std::string_view pointer);

[[nodiscard]] merge::ImportResult map_azure_estate(const AzureEstateScan& scan, const AzureOptions& options);

} // namespace quav::core::azure
