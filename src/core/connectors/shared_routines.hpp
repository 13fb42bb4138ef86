// Small routines the connectors of several families share: look-up tables over lists of JSON
// records, the clean-up of pasted result rows, percent-encoding of request parts, and a few
// per-source readings (Looker explores, Power Query text).
#pragma once

#include "base/json/value.hpp"
#include "core/model/model.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::connectors {

using IdNames = std::map<std::int64_t, std::string>;
using JsonIndex = std::map<std::string, const base::json::Value*, std::less<>>;

// The name of a whole-number id within the signed 64-bit range; none for anything else.
[[nodiscard]] std::optional<std::string> json_id_to_name(const base::json::Value& value, const IdNames& names);
// Keyed by the string "guid" ("id") member, else the empty text; a later record replaces.
[[nodiscard]] JsonIndex index_json_by_guid(const std::vector<base::json::Value>& records);
[[nodiscard]] JsonIndex index_json_by_id(const std::vector<base::json::Value>& records);
// Added to `index`, keyed by the "id" member's text (a number's JSON text); a later item
// replaces. The index points into `items`, which must outlive it.
void index_by_id_text(const std::vector<base::json::Value>& items, JsonIndex& index);
// Added to `index`, keyed by the lower-cased "name"; a later item replaces. Points into `items`.
void index_by_lower_name(const std::vector<base::json::Value>& items, JsonIndex& index);

// Every byte but ASCII letters, digits and "-._~" as "%XX" (upper-case hex).
[[nodiscard]] std::string percent_encode(std::string_view text);

// Upper-cased, blanks as "_"; a missing cell is empty.
[[nodiscard]] std::vector<std::string> normalize_header_names(const std::vector<std::optional<std::string>>& row);
// Trimmed; "null" in any case becomes empty.
[[nodiscard]] std::vector<std::string> normalize_result_cells(const std::vector<std::string>& row);
// Trimmed; empty or exactly "NULL" becomes absent.
[[nodiscard]] std::vector<std::optional<std::string>> optional_result_cells(const std::vector<std::string>& row);

// "looker:explore:{model}/{view}" of a dashboard element's query (or its result maker's).
[[nodiscard]] std::optional<std::string> looker_explore_id(const base::json::Value& element);

// A Power Query M text with its doubled quotes and #(lf), #(cr), #(tab) escapes undone.
[[nodiscard]] std::string unescape_m_text(std::string_view text);

// "to {}" or "from {}" with the name of the relationship's other end, seen from the element with
// this id; none when the relationship does not touch it or the other end is not in the model.
[[nodiscard]] std::optional<std::string> relationship_end_text(const model::Model& model, std::string_view element_id,
                                                               const model::Relationship& relationship);

} // namespace quav::core::connectors
