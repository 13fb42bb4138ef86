// What connectors keep of the listings outside services return (already parsed JSON): names,
// ids, versions, run times. Each conversion walks one listing in order, skips what does not
// fit or fills a default, and never fails.
#pragma once

#include "base/json/value.hpp"
#include "core/connectors/api_records.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::connectors {

struct SubscriptionEntry {
    std::string id;
    std::string name;

    friend bool operator==(const SubscriptionEntry&, const SubscriptionEntry&) = default;
};

// The same record as the GitHub listing's entry: `repo_list` answers one shape for every host.
using RepoEntry = RemoteRepo;

struct ServedModel {
    std::string name; // lower case
    std::uint64_t version = 0;
    std::uint64_t traffic = 0; // percent

    friend bool operator==(const ServedModel&, const ServedModel&) = default;
};

using RouteTraffic = std::map<std::string, std::uint64_t, std::less<>>;

// Every subscription whose state is not exactly "Disabled".
[[nodiscard]] std::vector<SubscriptionEntry> enabled_subscriptions(const base::json::Value& subscriptions);

// Azure DevOps repositories: owner "{organisation}/{project}", a clone address without the user
// part, the branch without "refs/heads/", always private.
[[nodiscard]] RepoEntry devops_repo_entry(const base::json::Value& repository, std::string_view organisation);
[[nodiscard]] std::vector<RepoEntry> devops_repo_entries(const base::json::Value& repositories,
                                                         std::string_view organisation);

// The "key" of each node whose "otype" is "table", from every array among the values.
[[nodiscard]] std::vector<std::string> alation_table_keys(const std::vector<base::json::Value>& values);

// Ids of the asset types whose lower-cased name holds a word of a data asset.
[[nodiscard]] std::vector<std::string> collibra_asset_type_ids(const base::json::Value& asset_types);

// {"targetDataflowId": …} for each link whose "datasetObjectId" is the dataset's id, as the
// scanner reports a dataset's "upstreamDataflows"; the Power BI scan's fallback route rebuilds
// them with it (`dataset_upstream_dataflows` is the same step).
[[nodiscard]] std::vector<base::json::Value> upstream_dataflow_links(std::span<const base::json::Value> links,
                                                                     std::string_view dataset_id);
inline std::vector<base::json::Value> dataset_upstream_dataflows(std::span<const base::json::Value> links,
                                                                  std::string_view dataset_id) {
    return upstream_dataflow_links(links, dataset_id);
}

// (served model name as text, traffic percent; 0 unless a non-negative integer) per route.
[[nodiscard]] std::vector<std::pair<std::string, std::uint64_t>> served_traffic_routes(const base::json::Value& routes);

// The served entities that are versions of known models, with their share of the traffic
// (100 when the routes do not name the entity).
[[nodiscard]] std::vector<ServedModel> served_model_versions(const base::json::Value& entities,
                                                             const RouteTraffic& routes,
                                                             const std::set<std::string, std::less<>>& known_models);

} // namespace quav::core::connectors
