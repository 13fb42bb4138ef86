// Microsoft Fabric workspaces as model elements: workspaces, their items, lakehouse tables and
// warehouse endpoints, landing on the same elements other imports make. Workspaces, reports and
// semantic models take the Power BI scan's ids, and every id part is lower-cased as the Power BI
// scan does it, because the two services spell one object's id in different letter case.
// Lakehouse tables behind a known SQL endpoint become that endpoint's database objects, so a
// SQL Server scan of the endpoint meets them.
#pragma once

#include "base/json/full_value.hpp"
#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quav::core::powerbi {

struct FabricLakehouseRecord {
    std::string id;
    base::json::Value detail; // null when it could not be read
    std::vector<base::json::Value> tables;
};

struct FabricWarehouseRecord {
    std::string id;
    base::json::Value detail;
};

struct FabricWorkspaceRecord {
    std::vector<base::json::Value> items;
    std::vector<FabricLakehouseRecord> lakehouses;
    std::vector<FabricWarehouseRecord> warehouses;
    base::json::Value workspace;
};

// Where a user opens a workspace.
inline constexpr std::string_view kFabricPortal = "https://app.fabric.microsoft.com";

[[nodiscard]] merge::ImportResult map_fabric_workspaces(const std::vector<FabricWorkspaceRecord>& records);

// The host of a SQL connection string: trimmed, "tcp:" gone, cut at ";" or ",", lower-cased.
[[nodiscard]] std::string sql_endpoint_host(std::string_view connection_string);

// Tables over every lakehouse of every workspace read.
[[nodiscard]] std::size_t fabric_lakehouse_table_count(const std::vector<FabricWorkspaceRecord>& records);

} // namespace quav::core::powerbi
