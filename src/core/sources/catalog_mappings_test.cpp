/*
 * Runs the Alation and Collibra mappings on hand-built readouts and looks up the resulting
 * elements by id. Each readout combines tables that can be placed under a real server with ones
 * that cannot, plus columns, attributes and links that should be merged or dropped. Two smaller
 * tests cover the text cleaner and the reading of Alation lineage paths, whose edges have the same
 * form as those given to the Alation mapping.
 */
#include "base/json/full_value.hpp"
#include "core/sources/alation_mapping.hpp"
#include "core/sources/catalog_text.hpp"
#include "core/sources/collibra_mapping.hpp"

#include "core/sources/mapping_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

using base::json::Value;

using testing::find;

TEST(CatalogText, PlainText) {
    // A non-breaking space entity becomes a blank, and a lone ">" disappears, leaving the two
    // blanks around it. An unclosed tag drops the text from its "<" on. Entities are decoded once,
    // so "&amp;nbsp;" stops at "&nbsp;".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<p>Orders &amp; returns</p>", "Orders & returns"},
        {"  a&nbsp;b > c ", "a b  c"},
        {"keep <b unclosed", "keep"},
        {"&amp;nbsp;", "&nbsp;"},
        {"", ""},
    };
    for (const auto& [text, plain] : cases) EXPECT_EQ(plain_catalog_text(text), plain) << text;
}

// A path through three tables is two flows; keeping only its first table loses them both.
TEST(AlationMapping, LineagePathsGiveEveryConsecutivePair) {
    // The dataflow between t1 and t2 is passed over, so those tables still form a pair, and t2 and
    // t3 pair up although they share a step. The second path has one table and so no pair; the
    // plain string is skipped.
    const Value answer = Value::parse(R"({"paths": [
        [[{"otype":"table","key":"1.s.t1"}], [{"otype":"dataflow","key":"x"}], [{"otype":"table","key":"1.s.t2"},
         {"otype":"table","key":"1.s.t3"}]],
        [[{"otype":"schema","key":"1.s"}, {"otype":"table","key":"1.s.t1"}]],
        "not a path"]})");
    std::vector<AlationLineageEdge> edges;
    alation_lineage_edges(answer, edges);
    EXPECT_EQ(edges, (std::vector<AlationLineageEdge>{{"1.s.t1", "1.s.t2"}, {"1.s.t2", "1.s.t3"}}));
}

TEST(AlationMapping, TablesColumnsOwnersAndLineage) {
    AlationReadout readout;
    // The first source has a host and a database name for its tables to fall back on. The second
    // has neither, so its table needs a catalog in its own key.
    readout.data_sources = {Value::parse(R"({"id":1,"dbtype":"Azure SQL Database","host":"sql.example","dbname":"shop"})"),
                            Value::parse(R"({"id":2,"dbtype":"databricks","title":"lake"})")};
    // Table 10's key lacks a database, so "shop" comes from its source, while table 11's key
    // carries "main". Table 12 has an unknown source and a key with no name parts, so it uses its
    // own schema and name fields.
    readout.tables = {
        Value::parse(R"({"id":10,"ds_id":1,"key":"1.public.orders","name":"orders","title":"Orders",
            "description":"<p>All orders</p>","custom_fields":[{"field_name":"Data Steward","value":[{"name":"Ana"},{"otype":"user","oid":7},{"oid":8}]}]})"),
        Value::parse(R"({"id":11,"ds_id":2,"key":"2.main.sales.items","name":"items"})"),
        Value::parse(R"({"id":12,"ds_id":9,"key":"9","schema_name":"s","name":"loose"})"),
        Value::parse(R"({"id":13,"ds_id":1,"key":"1.a.b.c.d","schema_name":"s","name":"x.y"})"),
    };
    // "ID" and "id" are one column of table 10, and the first one's details win. The text "11"
    // must match the numeric table id 11, and table 99 does not exist.
    readout.columns = {Value::parse(R"({"table_id":10,"name":"ID","column_type":"INT","nullable":false})"),
                       Value::parse(R"({"table_id":10,"name":"id"})"),
                       Value::parse(R"({"table_id":"11","name":"qty"})"),
                       Value::parse(R"({"table_id":99,"name":"lost"})")};
    // An edge end may be a key in any case or a table id. The second edge has an unknown end and
    // must give no relationship.
    readout.edges = {{"1.PUBLIC.ORDERS", "11"}, {"1.public.orders", "nowhere"}};
    const auto result = map_alation(readout, "https://alation.example");
    const auto* orders = find(result, "sqlobj:sql.example/shop.public.orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->technology, "SQL Server table");
    EXPECT_EQ(orders->description, "All orders");
    EXPECT_EQ(orders->properties.at("catalog.title"), "Orders");
    // The third steward has just a numeric id, which reads as empty text, so the list ends with a
    // separator.
    EXPECT_EQ(orders->properties.at("catalog.owner"), "Ana, user, ");
    EXPECT_EQ(orders->properties.at("alation.url"), "https://alation.example/table/10/");
    ASSERT_EQ(orders->columns.size(), 1u);
    EXPECT_FALSE(orders->columns[0].nullable);
    const auto* items = find(result, "uc:main.sales.items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->technology, "Databricks table");
    ASSERT_EQ(items->columns.size(), 1u);
    // The input says nothing about nulls for this column, and it is then taken as nullable.
    EXPECT_TRUE(items->columns[0].nullable);
    // With no usable source, the table goes under the server "alation" and the database "default".
    EXPECT_NE(find(result, "sqlobj:alation/default.s.loose"), nullptr);
    ASSERT_EQ(result.relationships.size(), 1u);
    EXPECT_EQ(result.relationships[0].source, orders->id);
    EXPECT_EQ(result.relationships[0].target, items->id);
    ASSERT_EQ(result.views.size(), 1u);
    EXPECT_TRUE(result.scope_ids.empty());
}

TEST(CollibraMapping, PathsColumnsAttributesAndFlows) {
    CollibraReadout readout;
    const auto asset = [](std::string id, std::string type, std::string name, std::string display = "") {
        // The doubled braces make an object with one member; a single pair would make a two-item
        // array.
        return Value{{"id", id}, {"name", name}, {"displayName", display}, {"type", {{"name", type}}},
                     {"status", {{"name", "Approved"}}}};
    };
    // Only "t" gets a full chain of system, database and schema below. "v" has its path in its
    // name alone. "T > Amount" and "AMOUNT" are meant to meet as one column.
    readout.assets = {asset("sys", "System", "srv.example"), asset("db", "Database", "D"), asset("sc", "Schema", "S"),
                      asset("t", "Table", "T"), asset("col", "Column", "T > Amount"), asset("col2", "Column", "AMOUNT"),
                      asset("v", "Table", "db > sales > orders", "Orders view"), asset("r", "Report", "Board"),
                      asset("f", "File", "x.csv")};
    // Each type holds the wording read from source to target, then the reverse. Direction matters:
    // "contains" puts the parent at the source, "is part of" at the target, and "sourced from"
    // makes data run from target to source.
    readout.relation_types = {{"contains", {"contains", "is contained in"}},
                              {"partof", {"is part of", "has parts"}},
                              {"sourced", {"sourced from", "source for"}},
                              {"feeds", {"feeds", "fed by"}}};
    const auto relation = [](std::string type, std::string source, std::string target) {
        return Value{{"type", {{"id", type}}}, {"source", {{"id", source}}}, {"target", {{"id", target}}}};
    };
    // The last relation points to an asset that was not read, so it must give no flow.
    readout.relations = {relation("contains", "sys", "db"), relation("contains", "db", "sc"),
                         relation("contains", "sc", "t"),   relation("partof", "col", "t"),
                         relation("partof", "col2", "t"),   relation("sourced", "r", "v"),
                         relation("feeds", "f", "v"),       relation("feeds", "f", "outside")};
    // "Definition" is expected to win over "Description", with its markup removed. The two
    // personal data flags differ in spelling, and just the one on "t" is expected to count.
    readout.attributes = {{"t", {{"Definition", "<b>Main</b> table"}, {"Description", "later"}, {"PII", "true"}}},
                          {"col", {{"Technical Data Type", "DECIMAL"}}},
                          {"v", {{"pii", "True"}}}};
    const auto result = map_collibra(readout, "https://c.example");
    // The id is built from the containment chain: srv.example, then D, S and T in lower case.
    const auto* table = find(result, "sqlobj:srv.example/d.s.t");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->technology, "Table (Collibra)");
    EXPECT_EQ(table->description, "Main table");
    EXPECT_EQ(table->properties.at("classification"), "personal data");
    EXPECT_EQ(table->properties.at("collibra.url"), "https://c.example/asset/t");
    EXPECT_FALSE(table->properties.contains("catalog.qualified_name"));
    ASSERT_EQ(table->columns.size(), 1u);
    // The table prefix is cut from the column's name, and the first spelling is kept.
    EXPECT_EQ(table->columns[0].name, "Amount");
    EXPECT_EQ(table->columns[0].data_type, "decimal");
    // Without a containment chain the element keeps an id made from the asset's own, and the path
    // in its name is stored as a dotted property.
    const auto* view = find(result, "collibra:v");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->name, "Orders view");
    EXPECT_EQ(view->properties.at("catalog.qualified_name"), "db.sales.orders");
    EXPECT_FALSE(view->properties.contains("classification"));
    EXPECT_EQ(find(result, "collibra:r")->kind, model::ElementKind::report);
    EXPECT_EQ(find(result, "collibra:f")->kind, model::ElementKind::dataset);
    std::vector<std::pair<std::string, std::string>> flows;
    for (const auto& r : result.relationships) flows.emplace_back(r.source, r.target);
    // The comparison depends on order, and the expected order is not that of the readout, where
    // the "sourced" relation comes before the "feeds" one. The report is the target because it is
    // sourced from the view.
    EXPECT_EQ(flows, (std::vector<std::pair<std::string, std::string>>{{"collibra:f", "collibra:v"},
                                                                       {"collibra:v", "collibra:r"}}));
    ASSERT_EQ(result.views.size(), 1u);
}

} // namespace
} // namespace quav::core::sources
