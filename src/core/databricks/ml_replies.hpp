// The workspace's replies about registered models and serving endpoints, read into the ML
// read's records: a member's text, a model's aliases and catalog, a version's details and
// dependencies, what an endpoint serves of the models read, and a training notebook's file name.
// Pure and total: members of unexpected types give empty texts, empty lists or the defaults.
#pragma once

#include "base/json/value.hpp"
#include "core/databricks/ml_assets.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::databricks {

// A missing member or null is empty, a string its text, anything else its compact JSON.
[[nodiscard]] std::string member_text(const base::json::Value& object, std::string_view key);
// The member when it is an unsigned integer.
[[nodiscard]] std::optional<std::uint64_t> member_unsigned(const base::json::Value& object, std::string_view key);

// Version number to alias names; aliases whose "version_num" is not an unsigned integer are left out.
[[nodiscard]] std::map<std::uint64_t, std::vector<std::string>> read_model_aliases(const base::json::Value& model);
// The catalog of a listed model, lower-cased: its "catalog_name", else its full name's first part.
[[nodiscard]] std::string listed_model_catalog(const base::json::Value& model);
// Status, comment, run id, creation time and the declared table and function dependencies.
void read_version_details(const base::json::Value& details, MlVersion& version);
// Which of a model's versions are read in full: the newest `newest` (at least one) of `listed`
// (sorted by "version", highest first), and every older one an alias points to; in list order.
[[nodiscard]] std::vector<const base::json::Value*>
select_model_versions(const std::vector<base::json::Value>& listed, std::uint64_t newest,
                      const std::map<std::uint64_t, std::vector<std::string>>& aliases);
// Served model name to its share of the endpoint's traffic; a later route of a name wins.
[[nodiscard]] std::map<std::string, std::uint64_t> route_traffic(const base::json::Value& endpoint);
// The entities of "served_entities" (else of "served_models") that serve one of `registered`
// (lower-cased full names), with their traffic (100 for an entity no route names).
[[nodiscard]] std::vector<ServedModel> served_model_refs(const base::json::Value& endpoint,
                                                         const std::map<std::string, std::uint64_t>& traffic,
                                                         const std::set<std::string>& registered);
[[nodiscard]] std::set<std::string> registered_model_names(const std::vector<MlModel>& models);
// The notebooks to fetch: every version's source kept in the workspace (not in Git), each once.
[[nodiscard]] std::set<std::string> workspace_training_paths(const std::vector<MlModel>& models);

// What the endpoint serves of `read_models` (lower-cased full names), with each served model's
// share of the traffic; none when it serves none of them.
[[nodiscard]] std::optional<MlServingEndpoint> read_serving_endpoint(const base::json::Value& endpoint,
                                                                     const std::set<std::string>& read_models);
// Whether the reply names its served models at all (the listing may leave the config out).
[[nodiscard]] bool lists_served_models(const base::json::Value& endpoint);
// "/Shared/train.py" in SQL is "Shared/train.sql".
[[nodiscard]] std::string training_file_name(std::string_view path, std::string_view language);

} // namespace quav::core::databricks
