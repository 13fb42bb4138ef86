// Small selections the Azure estate scan makes: the pipelines a Data Factory trigger starts, the
// resource-group filter of its Resource Graph query, a resource's first endpoint host, and the
// elements of its "Runtime dependencies" and "Data Factory lineage" views, read off the working
// map of relationships the scan collects before it hands them to the import result.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quav::core::azure {

struct AzureLink {
    std::string label;
    std::map<std::string, std::string> properties;
};
// Keyed by (source id, target id, kind), in that order.
using AzureLinkMap = std::map<std::tuple<std::string, std::string, vocabulary::RelKind>, AzureLink>;

[[nodiscard]] std::vector<std::string> trigger_pipeline_names(const base::json::Value& trigger);

// Each name without single quotes, lower-cased, in single quotes: safe inside the query.
[[nodiscard]] std::vector<std::string> resource_group_literals(const std::vector<std::string>& names);

[[nodiscard]] std::optional<std::string> first_endpoint_host(const base::json::Value& resource,
                                                             const std::vector<std::string_view>& sub_paths);

[[nodiscard]] std::vector<merge::ImportRelationship> azure_relationship_records(const AzureLinkMap& links);

// Both ends of every link that carries "runtime.calls".
[[nodiscard]] std::set<std::string> runtime_call_ends(const AzureLinkMap& links);

// Both ends of every link with an end whose id begins with "adf:".
[[nodiscard]] std::set<std::string> data_factory_ends(const AzureLinkMap& links);

} // namespace quav::core::azure
