// Data Factory and Synapse pipelines as lineage inside the Azure estate model: an element per
// pipeline, and for each activity it understands, links to what the activity touches: a Copy's
// datasets (resolved through their linked services to SQL tables, lake files or plain datasets)
// and the tables its source query reads, and the pipeline, notebook or stored procedure an
// ExecutePipeline, Databricks or stored-procedure activity runs. Pure; nothing fails.
#pragma once

#include "base/json/value.hpp"
#include "core/azure/azure_estate.hpp"
#include "core/scan/endpoint_kind.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::azure {

// Where a linked service's data lives.
struct LinkedServiceEndpoint {
    std::string host; // lower-cased
    scan::EndpointKind kind = scan::EndpointKind::http_api;
    std::optional<std::string> database;

    friend bool operator==(const LinkedServiceEndpoint&, const LinkedServiceEndpoint&) = default;
};

[[nodiscard]] std::optional<LinkedServiceEndpoint> linked_service_endpoint(const base::json::Value& linked_service);

// Lower-cased name to endpoint; a later service of the same name replaces an earlier one.
[[nodiscard]] std::unordered_map<std::string, LinkedServiceEndpoint>
linked_service_endpoints(const std::vector<base::json::Value>& linked_services);

void map_data_factory(EstateGraph& graph, std::string_view factory_key, const std::vector<base::json::Value>& pipelines,
                      const std::vector<base::json::Value>& datasets,
                      const std::vector<base::json::Value>& linked_services);

} // namespace quav::core::azure
