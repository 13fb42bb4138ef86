// ServiceNow configuration items as model elements: one element per CMDB row, keyed "snow:" and
// its sys_id, with ownership, status, criticality, lifecycle and host identity as properties;
// the CMDB's relationships between them; and one application-landscape view. Owners and groups
// stay display texts: they make no person or team elements.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"

#include <string_view>
#include <vector>

namespace quav::core::sources {

// Rows of all tables and cmdb_rel_ci rows as the Table API answers them with display values;
// `address` is the checked instance address. Never fails: missing fields read as "".
[[nodiscard]] merge::ImportResult map_cmdb_items(const std::vector<base::json::Value>& rows,
                                                 const std::vector<base::json::Value>& relationships,
                                                 std::string_view address);

} // namespace quav::core::sources
