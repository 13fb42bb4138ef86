// The small readers the catalog mappings share: one kind of catalog member (a classification, a
// glossary reference, a contact, a Databricks qualified name, an Alation key or steward field, a
// Collibra containment path) turned into labels or name parts. Missing or mistyped members count
// as empty; none of them fails.
#pragma once

#include "base/json/value.hpp"
#include "core/connectors/shared_routines.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::sources {

// "MICROSOFT." removed, "_" as a blank, lower-cased; sorted, each once, empty ones left out.
[[nodiscard]] std::set<std::string> atlas_classification_labels(const base::json::Value& classifications);

// Each reference's "displayText" (an empty one skips it), else its guid's entry in `names`.
[[nodiscard]] std::vector<std::string>
atlas_reference_labels(const base::json::Value& references, const std::map<std::string, std::string, std::less<>>& names);

// Each contact's "info", else its "id"; contacts with neither are left out.
[[nodiscard]] std::vector<std::string> atlas_contact_labels(const base::json::Value& contacts);

// The referenced guids that `resolved` knows, as it names them, in order.
[[nodiscard]] std::vector<std::string>
atlas_reference_names(const base::json::Value& references, const std::unordered_map<std::string, std::string>& resolved);

// The segments that are not exactly "views", "tables", "schemas" or "catalogs".
[[nodiscard]] std::vector<std::string_view> databricks_path_parts(const std::vector<std::string>& segments);

// The key's parts after the first (the data source), split on ".", empty ones kept.
[[nodiscard]] std::vector<std::string_view> alation_key_parts(std::string_view key);

// One name per value entry of each steward or owner custom field.
[[nodiscard]] std::vector<std::string> alation_people(const base::json::Value& custom_fields);

// One display text per id, in order; "" for an id not read.
[[nodiscard]] std::vector<std::string> collibra_display_names(const std::vector<std::string>& ids,
                                                              const connectors::JsonIndex& assets);

} // namespace quav::core::sources
