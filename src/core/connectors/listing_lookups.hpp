// Listings an outside service returned turned into something a scan can look up or walk in a
// useful order: the Log Analytics workspace index of the Azure scan, the Power BI workspace
// names, the newest-first order of a model's versions, and the rows of one resource type.
#pragma once

#include "base/json/value.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::connectors {

using TextIndex = std::map<std::string, std::string, std::less<>>;

// Lower-cased resource id to customer id ("/properties/customerId"); the last item wins.
void index_workspace_customer_ids(TextIndex& index, const std::vector<base::json::Value>& workspaces);

// Workspace id to name, both as written; the last item wins.
void index_workspace_names(TextIndex& index, const std::vector<base::json::Value>& workspaces);

// A version item's "version" when it is a whole non-negative JSON number; 0 otherwise, also for
// a text of digits.
[[nodiscard]] std::uint64_t version_key(const base::json::Value& item);

// For a stable sort: whether `a` goes before `b`, the highest version first.
[[nodiscard]] bool order_versions_newest_first(const base::json::Value& a, const base::json::Value& b);

// Copies of the rows whose string "type" equals `type`, ASCII letters compared without case.
[[nodiscard]] std::vector<base::json::Value> select_rows_by_type(const std::vector<base::json::Value>& rows,
                                                                 std::string_view type);

} // namespace quav::core::connectors
