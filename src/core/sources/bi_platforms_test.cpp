/*
 * Checks the path from a BI tool's table name to an element id: splitting quoted names, choosing
 * the platform row, filling defaults, and reading Tableau items and Looker tiles. Expected ids are
 * written out in full, so a change in how ids are built shows up here as well as a change in the
 * platform rules.
 */
#include "base/json/full_value.hpp"
#include "core/sources/bi_platforms.hpp"

#include "core/connectors/shared_routines.hpp"
#include "core/merge/import_accumulator.hpp"

#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

using base::json::Value;

TEST(BiPlatforms, SplitsQualifiedNames) {
    // The less obvious rows: a doubled dot leaves no empty part, a quoted dot does not split, text
    // right after a closing quote joins the same part ("ab"), and an unclosed quote swallows the
    // rest, which is then cut at its dots.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"[db].[dbo].[Orders]", {"db", "dbo", "Orders"}},
        {"`project.dataset.table`", {"project", "dataset", "table"}},
        {"a..b", {"a", "b"}},
        {"\"my.db\".t", {"my.db", "t"}},
        {"  ", {}},
        {"", {}},
        {"orders", {"orders"}},
        {"x]y.z", {"x]y", "z"}},
        {"\"a\"b.c", {"ab", "c"}},
        {"\"unclosed.name", {"unclosed", "name"}},
    };
    for (const auto& [text, parts] : cases) EXPECT_EQ(split_quoted_sql_name(text), parts) << text;
}

TEST(BiPlatforms, PicksThePlatformRowAndKeysTheTableLikeTheDatabaseConnectors) {
    struct Case {
        BiTableName name;
        std::optional<std::string> id;
        std::string technology;
    };
    // Ids come out in lower case whatever the input. The rows with no id cover a missing host, a
    // blank table name, and a Unity Catalog table whose own dot gives the joined name four parts.
    // "azure_sqldb" passes the Synapse rows and stops at plain "azure".
    const std::vector<Case> cases{
        {{"Snowflake", "acme", "SALES", "PUBLIC", "ORDERS"},
         "sqlobj:acme.snowflakecomputing.com/sales.public.orders", "Snowflake table"},
        {{"snowflake", "acme.eu.snowflakecomputing.com", "d", "s", "t"},
         "sqlobj:acme.eu.snowflakecomputing.com/d.s.t", "Snowflake table"},
        {{"postgres", "", "d", "s", "t"}, std::nullopt, ""},
        {{"bigquery", "", "proj", "ds", "t"}, "sqlobj:bigquery.googleapis.com/proj.ds.t", "BigQuery table"},
        {{"databricks", "", "", "sales", "orders"}, "uc:hive_metastore.sales.orders", "Delta table"},
        {{"spark", "", "main", "s", "a.b"}, std::nullopt, ""},
        {{"azure_sql_dw", "dw.example.net", "d", "s", "t"}, "sqlobj:dw.example.net/d.s.t", "Azure Synapse table"},
        {{"azure_sqldb", "db.example.net", "", "", "[Orders]"}, "sqlobj:db.example.net/default.dbo.orders",
         "SQL Server table"},
        {{"hive", "`h1`", "d", "s", "t"}, "sqlobj:h1/d.s.t", "Database table"},
        {{"mysql", "m", "d", "s", "  "}, std::nullopt, ""},
        {{"bigquery_looker", "", "p", "d", "t"}, "sqlobj:bigquery.googleapis.com/p.d.t", "BigQuery table"},
    };
    for (const Case& c : cases) {
        // A fresh accumulator per case keeps the element count below free of other cases' servers
        // and schemas.
        merge::ImportAccumulator accumulator("t");
        const auto id = bi_connection_platform(accumulator, c.name);
        EXPECT_EQ(id, c.id) << c.name.platform << " " << c.name.table;
        // Without an id there is no element to look up.
        if (!id) continue;
        const auto* table = merge::find_import_element(accumulator, *id);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->technology, c.technology);
        // The same table asked for twice is one element.
        const std::size_t count = accumulator.elements.size();
        EXPECT_EQ(bi_connection_platform(accumulator, c.name), id);
        // The count covers servers, databases and schemas too, so a repeated parent would also
        // fail here.
        EXPECT_EQ(accumulator.elements.size(), count);
    }
}

TEST(BiPlatforms, TableauUpstreamTablesAndLookerTiles) {
    merge::ImportAccumulator accumulator("t");
    // Two name parts supply schema and table, so "ignored" and "x" must not appear in the id,
    // while "Sales" comes from the database object.
    const Value two = Value::parse(
        R"({"name":"x","schema":"ignored","fullName":"[dbo].[Orders]","database":{"name":"Sales","connectionType":"sqlserver","hostName":"SQL1"}})");
    EXPECT_EQ(tableau_table_reference(accumulator, two), "sqlobj:sql1/sales.dbo.orders");
    // Four parts fit no known shape, so schema "s" and name "Orders" are taken from the item
    // instead.
    const Value other = Value::parse(
        R"({"name":"Orders","schema":"s","fullName":"a.b.c.d","database":{"name":"D","connectionType":"postgres","hostName":"pg"}})");
    EXPECT_EQ(tableau_table_reference(accumulator, other), "sqlobj:pg/d.s.orders");

    EXPECT_EQ(connectors::looker_explore_id(Value::parse(R"({"query":{"model":"m","view":"v"}})")), "looker:explore:m/v");
    // A null query falls back to the one under "result_maker".
    EXPECT_EQ(connectors::looker_explore_id(Value::parse(R"({"query":null,"result_maker":{"query":{"model":"m","view":"w"}}})")),
              "looker:explore:m/w");
    // A view that is a number counts as missing, and half a key gives no id.
    EXPECT_EQ(connectors::looker_explore_id(Value::parse(R"({"query":{"model":"m","view":3}})")), std::nullopt);
}

} // namespace
} // namespace quav::core::sources
