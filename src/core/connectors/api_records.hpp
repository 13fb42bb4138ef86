// What one item of an outside service's REST reply, or one element of the open model, becomes
// for a connector run: the keys read, the fallback of each field and the filter that drops an
// item. The requests and the loops over pages belong to the connectors; every caller applies
// the same per-item rule from here. Nothing here fails: an odd item takes its fallbacks or is
// dropped.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quav::core::connectors {

// A Databricks serving endpoint usable for chat.
struct ChatEndpoint {
    std::string name;
    std::string task;
    std::string model;
    bool ready = true;

    friend bool operator==(const ChatEndpoint&, const ChatEndpoint&) = default;
};
const base::json::RecordDesc& json_record(const ChatEndpoint*);

// One repository of a hosting service's listing, as `repo_list` answers it.
struct RemoteRepo {
    std::string name;
    std::string owner;
    std::string url;
    std::string default_branch;
    bool is_private = false;
    std::string description;

    friend bool operator==(const RemoteRepo&, const RemoteRepo&) = default;
};
const base::json::RecordDesc& json_record(const RemoteRepo*);

// One element of the open model as a source reader sees it.
struct ExistingElementRef {
    std::string id;
    std::string name;
    std::string kind;

    friend bool operator==(const ExistingElementRef&, const ExistingElementRef&) = default;
};

using JsonMap = std::map<std::string, base::json::Value, std::less<>>;
using TextMap = std::map<std::string, std::string, std::less<>>;
using RelationRoles = std::map<std::string, std::pair<std::string, std::string>, std::less<>>;

// A dataset's datasources reshaped as the admin scanner writes them: one usage per item, and
// the scan-wide instance map keeps the first datasource met under each key.
[[nodiscard]] std::vector<base::json::Value> datasource_usages(const base::json::Value& items, JsonMap& datasources);

[[nodiscard]] std::vector<ChatEndpoint> collect_chat_endpoints(const base::json::Value& reply);

// The reply's project names; with a filter (lower-cased names) only those whose lower-cased
// name is one of them, each in its own case.
[[nodiscard]] std::vector<std::string> devops_project_names(const base::json::Value& reply,
                                                            const std::vector<std::string>& filter);

[[nodiscard]] RemoteRepo github_repo(const base::json::Value& item);
[[nodiscard]] std::vector<RemoteRepo> github_repos(const base::json::Value& items);

// Flow id (as text) to flow name; a later flow with the same id replaces.
void prefect_flow_names(const base::json::Value& items, TextMap& flow_names);

// Relation type id to (role, coRole); a later type with the same id replaces.
void collect_collibra_relation_types(const base::json::Value& reply, RelationRoles& roles);

// The string "Name" of each entry of every page's "DatabaseList", empty names included.
[[nodiscard]] std::vector<std::string> glue_database_names(const std::vector<base::json::Value>& pages);

[[nodiscard]] std::vector<std::string> airflow_tag_names(const base::json::Value& dag);

[[nodiscard]] std::vector<ExistingElementRef> existing_element_refs(const model::Model& model);

// "kind: description" per element (relationship) kind, in vocabulary order, one per line.
[[nodiscard]] std::string element_kind_prompt_lines();
[[nodiscard]] std::string rel_kind_prompt_lines();

} // namespace quav::core::connectors
