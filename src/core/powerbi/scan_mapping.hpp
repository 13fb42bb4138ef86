// A Power BI tenant as one import: the workspaces of an admin scanner result (from a live scan,
// or pasted from a saved file) become workspace, dataflow, semantic model, table and report
// elements, linked by data flow to the warehouse tables, databases, servers, files and
// addresses they read, with refresh health and schedules, one view per workspace and one lineage
// view. Pure: no network and no model; the same document always gives the same import.
#pragma once

#include "base/json/full_value.hpp"
#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::powerbi {

// What a scan read, or what a pasted scanner result holds: "workspaces" and
// "datasourceInstances" in the scanner's shape.
struct PbiScan {
    std::vector<std::string> warnings;
    base::json::Value result;
};

// One scanner result, or a JSON array of them folded into one; messages as the user reads them.
[[nodiscard]] model::CoreResult<PbiScan> parse_powerbi_scan_text(std::string_view text);

struct PowerBiImport {
    merge::ImportResult import;
    // Tables whose Power Query source could not be read within the pattern limits.
    std::vector<std::string> warnings;
};

[[nodiscard]] PowerBiImport map_powerbi_scan(const PbiScan& scan);
// The same import from a scan that is no longer needed: each workspace's members are freed once
// it is mapped, so a large tenant's mapping reuses the scan's memory instead of growing the
// heap beside it. The warnings are left as they were.
[[nodiscard]] PowerBiImport map_powerbi_scan(PbiScan&& scan);

} // namespace quav::core::powerbi
