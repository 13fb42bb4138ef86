/*
 * The first tests feed hand-made rows and JSON to the cell, row and sorting helpers, with no
 * server involved. The listing tests then run the paged reader through a real client, against
 * either scripted replies or a fake workspace with many tables. Request counts matter there as
 * much as results, since they show where paging stopped.
 */
#include "app/connectors/databricks/dbx_rows.hpp"

#include "support/databricks_workspace.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::app::connectors::databricks {
namespace {

using quav::testing::FakeTable;
using quav::testing::FakeWorkspace;

TEST(DbxRows, ReadsCellsByColumnNameWithoutCaseAndDropsEmptyOnes) {
    const Rows rows{{"Name", "comment", "name"}, {{" Orders ", "  ", "second"}, {"NULL", "Null"}, {"x"}}};
    // Both "Name" and the last column "name" match; the first one wins, so "second" in the first
    // row is never what a lookup by name returns.
    EXPECT_EQ(column_index(rows, "NAME"), 0U);
    EXPECT_EQ(row_text(rows, rows.rows[0], "name"), "Orders");
    EXPECT_EQ(row_text(rows, rows.rows[0], "comment"), std::nullopt);
    EXPECT_EQ(row_text(rows, rows.rows[1], "name"), std::nullopt);
    EXPECT_EQ(row_text(rows, rows.rows[1], "comment"), std::nullopt);
    EXPECT_EQ(row_text(rows, rows.rows[2], "comment"), std::nullopt); // a short row
    EXPECT_EQ(row_text(rows, rows.rows[2], "missing"), std::nullopt);
    EXPECT_EQ(row_text_or_empty(rows, rows.rows[2], "missing"), "");
}

TEST(DbxRows, ReadsItsJsonFormOrRefusesItWhole) {
    const auto read =
        rows_from_json(base::json::Value::parse(R"({"rows":[["1",null]],"columns":["id","name"],"extra":1})"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->columns, (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(read->rows, (std::vector<OptionalCells>{{"1", std::nullopt}}));
    // Each text breaks one rule: a cell that is a number, no rows, no columns, a column name that
    // is not a text, a row that is not an array, and a top level that is not an object. One wrong
    // cell refuses the whole value.
    for (const std::string bad : {R"({"columns":["id"],"rows":[[1]]})", R"({"columns":["id"]})", R"({"rows":[]})",
                                  R"({"columns":[1],"rows":[]})", R"({"columns":[],"rows":["x"]})", R"([])"})
        EXPECT_FALSE(rows_from_json(base::json::Value::parse(bad)).has_value()) << bad;
    // This conversion is looser than the reader above: a number becomes its JSON text here, while
    // rows_from_json refuses a cell that is not a text or null.
    EXPECT_EQ(json_cell_text(base::json::Value::parse("1.5")), "1.5");
    EXPECT_EQ(json_cell_text(base::json::Value::parse(R"(["a","b"])")), R"(["a","b"])");
    EXPECT_EQ(json_cell_text(base::json::Value()), std::nullopt);
}

TEST(DbxRows, SearchRowsWithoutACatalogSchemaOrTableNameYieldNoTable) {
    // Four of the six rows have no usable schema: none, empty, blank or "NULL". The last row shows
    // that cells are trimmed before they are joined, " main " giving "main.s.Lines", and that a
    // missing type does not cost the row. The header TABLE_SCHEMA is found although the lookup
    // uses lower case.
    const Rows rows{{"table_catalog", "TABLE_SCHEMA", "table_name", "table_type"},
                    {{"Main", "Sales", "Orders", "VIEW"},
                     {"main", std::nullopt, "t", "VIEW"},
                     {"main", "", "t", "VIEW"},
                     {"main", "  ", "t", "VIEW"},
                     {"main", "NULL", "t", "VIEW"},
                     {" main ", "s", "Lines", std::nullopt}}};
    EXPECT_EQ(collect_object_infos(rows),
              (std::vector<ObjectInfo>{{.name = "Orders", .full_name = "Main.Sales.Orders", .table_type = "VIEW"},
                                       {.name = "Lines", .full_name = "main.s.Lines"}}));
}

TEST(DbxRows, SortsNamesWithoutCaseKeepingTheListingOrderOfEqualOnes) {
    // "orders" and "ORDERS" share one key and keep their input order. "Ärger" comes last because
    // its key starts with ä, whose first UTF-8 byte 0xC3 is above the 0x7A of z: keys are compared
    // by bytes, not by a language's alphabet.
    std::vector<ObjectInfo> objects = {{"Sales"}, {"orders"}, {"ORDERS"}, {"Ärger"}, {"zebra"}};
    sort_by_lower_name(objects);
    std::vector<std::string> names;
    for (const auto& object : objects) names.push_back(object.name);
    EXPECT_EQ(names, (std::vector<std::string>{"orders", "ORDERS", "Sales", "zebra", "Ärger"}));
    // The members appear in the order the descriptor lists them, so reordering its fields changes
    // this text.
    EXPECT_EQ(to_json_name_list({{"t", "c.s.t", std::nullopt, "VIEW"}}),
              R"([{"name":"t","full_name":"c.s.t","comment":null,"table_type":"VIEW"}])");
    EXPECT_EQ(to_json_name_list({}), "[]");
}

DbxClient client_for(const std::string& host) {
    return databricks_http_client(host, base::Secret(std::string("t"))).value();
}

TEST(DbxListing, ReadsEveryPageSkippingEntriesThatDoNotRead) {
    platform::testing::ReplayServer server(platform::testing::ReplayServer::Scheme::http);
    // The scripted targets spell out the query in the order it is built: the caller's pair, then
    // max_results, then the token. The token "t 2" must return form-encoded as t+2.
    server.script(
        "/api/2.1/unity-catalog/schemas?catalog_name=main&max_results=1000",
        {.body = R"({"schemas":[{"name":"beta"},{"comment":"no name"},{"name":"Alpha","full_name":"main.Alpha"}],
                              "next_page_token":"t 2"})"});
    server.script("/api/2.1/unity-catalog/schemas?catalog_name=main&max_results=1000&page_token=t+2",
                  {.body = R"({"schemas":[{"name":"alpha"}],"next_page_token":""})"});
    const auto objects = dbx_list_objects(client_for(server.origin()), "/api/2.1/unity-catalog/schemas", "schemas",
                                          {{"catalog_name", "main"}});
    ASSERT_TRUE(objects.has_value()) << fmt_core_error(objects.error());
    std::vector<std::string> names;
    for (const auto& object : *objects) names.push_back(object.name);
    // The nameless entry costs itself only, not the page it came on.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    // "Alpha" and "alpha" tie once lowered, and the one from the earlier page stays first; its
    // full name proves which one it is.
    EXPECT_EQ((*objects)[0].full_name, "main.Alpha");
    // The empty token on the second page ends the listing; following it would add a third request.
    EXPECT_EQ(server.requests().size(), 2U);
}

TEST(DbxListing, StopsAfterFiftyOneThousandEntriesAndFailsWhole) {
    FakeWorkspace workspace;
    // More tables than the limit, so the listing has to stop by itself. After 50 pages it holds
    // exactly 50,000 entries, which is not yet over the limit, so a 51st page is fetched and 9,000
    // tables are never asked for.
    for (int i = 0; i < 60'000; ++i) workspace.tables.push_back({"main", "s", fmt::format("t{}", i)});
    const auto objects = dbx_list_objects(client_for(workspace.host()), "/api/2.1/unity-catalog/tables", "tables",
                                          {{"catalog_name", "main"}, {"schema_name", "s"}});
    // Being cut short still counts as success; the caller gets no sign of it other than the size.
    ASSERT_TRUE(objects.has_value());
    EXPECT_EQ(objects->size(), 51'000U);
    EXPECT_EQ(workspace.server.requests().size(), 51U);

    platform::testing::ReplayServer failing(platform::testing::ReplayServer::Scheme::http);
    // A refused page, in contrast, gives an error with the server's message and the hint for a
    // 403, not an empty list.
    failing.script("/api/2.1/unity-catalog/schemas", {.status = 403, .body = R"({"message":"no USE CATALOG"})"});
    const auto refused =
        dbx_list_objects(client_for(failing.origin()), "/api/2.1/unity-catalog/schemas", "schemas", {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(fmt_core_error(refused.error()),
              "Databricks returned 403: no USE CATALOG (your account lacks permission for this)");
}

} // namespace
} // namespace quav::app::connectors::databricks
