/*
 * Checks the Fabric mapping from parsed JSON to finished import: host extraction, the ids and
 * properties of items and tables, the members of the view, and the agreement of workspace ids with
 * the Power BI scan. The main case feeds a single workspace with two lakehouses, one with a SQL
 * endpoint and one without, so that both ways of placing a table are covered in one result.
 */
#include "core/powerbi/fabric_mapping.hpp"

#include "core/powerbi/scan_mapping.hpp"
#include "core/sources/mapping_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quav::core::powerbi {
namespace {

using base::json::Value;
using core::sources::testing::find;

TEST(FabricMapping, ConnectionStringGivesItsHostOnly) {
    // The first text needs all the steps at once: outer spaces, a repeated "tcp:", a port after
    // the comma, options after the semicolon and capital letters.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  tcp:tcp:Lake-EP.datawarehouse.fabric.microsoft.com,1433;Encrypt=True ",
         "lake-ep.datawarehouse.fabric.microsoft.com"},
        {"x.y;Database=a", "x.y"},
        {"", ""},
    };
    for (const auto& [text, host] : cases) EXPECT_EQ(sql_endpoint_host(text), host) << text;
}

TEST(FabricMapping, ItemsTablesAndEndpointsLandOnSharedElements) {
    FabricWorkspaceRecord record;
    record.workspace = Value::parse(R"({"id": "ABC-1", "displayName": "Sales", "capacityId": ""})");
    // "lakehouse" in lower case matches no known type and must fall back to the generic item,
    // while "SQLEndpoint" must leave no item behind.
    for (const char* item : {R"({"id": "SM-1", "type": "SemanticModel", "displayName": "Model"})",
                             R"({"id": "EP", "type": "SQLEndpoint"})", R"({"id": "k", "type": "lakehouse"})",
                             R"({"id": "LH", "type": "Lakehouse", "displayName": "Lake"})",
                             R"({"id": "LH2", "type": "Lakehouse", "displayName": "Plain"})"})
        record.items.push_back(Value::parse(item));
    // The empty `oneLakeTablesPath` and the empty `format` look alike but differ in outcome: the
    // path is kept as an empty property, the format is left out.
    record.lakehouses.push_back(
        {.id = "LH",
         .detail = Value::parse(R"({"displayName": "Lake", "properties": {"oneLakeTablesPath": "",
                                    "sqlEndpointProperties": {"connectionString": "ep.fabric"}}})"),
         .tables = {Value::parse(R"({"name": "orders", "format": "", "type": "Managed"})")}});
    // A null detail gives no host, so these tables have to land under the lakehouse item itself.
    record.lakehouses.push_back({.id = "LH2",
                                 .detail = Value(),
                                 .tables = {Value::parse(R"({"name": "Sales.Orders", "format": "delta"})"),
                                            Value::parse(R"({"name": "a.b.c"})")}});
    const merge::ImportResult result = map_fabric_workspaces({record});

    const auto* workspace = find(result, "pbi:ws:abc-1");
    ASSERT_NE(workspace, nullptr);
    EXPECT_FALSE(workspace->properties.contains("fabric.capacity"));
    EXPECT_NE(find(result, "pbi:ds:sm-1"), nullptr);
    EXPECT_EQ(find(result, "fabric:item:ep"), nullptr);
    EXPECT_EQ(find(result, "fabric:item:k")->technology, "Fabric item");
    const auto* lake = find(result, "fabric:item:lh");
    EXPECT_EQ(lake->properties.at("sql.endpoint"), "ep.fabric");
    EXPECT_EQ(lake->properties.at("onelake.tables"), "");
    // The table name has no dot, so the id carries the default schema "dbo", and the lakehouse
    // name "Lake" is the database part, lower-cased.
    const auto* endpoint_table = find(result, "sqlobj:ep.fabric/lake.dbo.orders");
    ASSERT_NE(endpoint_table, nullptr);
    EXPECT_FALSE(endpoint_table->properties.contains("format"));
    EXPECT_EQ(endpoint_table->properties.at("fabric.table_type"), "Managed");
    EXPECT_EQ(find(result, "host:ep.fabric")->name, "Lake (SQL endpoint)");
    EXPECT_EQ(find(result, "host:ep.fabric")->parent, "pbi:ws:abc-1");
    const auto* plain = find(result, "fabric:item:lh2/sales.orders");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name, "Orders");
    EXPECT_EQ(plain->properties.at("format"), "delta");
    // Just the first dot splits the name, so the rest stays together as "b.c".
    EXPECT_EQ(find(result, "fabric:item:lh2/a.b.c")->name, "b.c");

    ASSERT_EQ(result.views.size(), 1u);
    const auto& members = result.views[0].element_ids;
    EXPECT_TRUE(std::ranges::none_of(
        members, [](const std::string& id) { return id.starts_with("sqlobj:") || id.starts_with("host:"); }));
    // The mapper never lists the workspace itself; it gets into the view as the parent of the
    // listed items.
    EXPECT_NE(std::ranges::find(members, "pbi:ws:abc-1"), members.end());
}

TEST(FabricMapping, FabricAndPowerBiSpellingsOfOneWorkspaceMeet) {
    FabricWorkspaceRecord record;
    record.workspace = Value::parse(R"({"id": "ABC-1", "displayName": "Sales"})");
    const merge::ImportResult fabric = map_fabric_workspaces({record});
    const merge::ImportResult powerbi =
        map_powerbi_scan(
            {.warnings = {}, .result = Value::parse(R"({"workspaces": [{"id": "abc-1", "name": "Sales"}]})")})
            .import;
    // Guards the index into `elements` on the next line.
    ASSERT_EQ(fabric.elements.size(), 1u);
    // "ABC-1" and "abc-1" must both lead to "pbi:ws:abc-1", or one workspace would appear twice
    // after both imports.
    EXPECT_NE(find(powerbi, fabric.elements[0].id), nullptr);
    EXPECT_TRUE(map_fabric_workspaces({}).elements.empty());
    // The mapper hands over its view even when there are no records, and the finished result must
    // not contain it.
    EXPECT_TRUE(map_fabric_workspaces({}).views.empty());
}

} // namespace
} // namespace quav::core::powerbi
