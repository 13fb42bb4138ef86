/*
 * Checks the mapping from JSON entities to the finished import, so the step that sorts entities
 * into records is exercised along with it. One test reads a JSON Lines fixture from disk; the
 * others build their entities with entity() or parse them from literals. The expected ids matter
 * most, since an element can only be matched with the same table from another reader when both
 * arrive at the same id.
 */
#include "base/json/full_value.hpp"
#include "core/sources/atlas_mapping.hpp"

#include "core/sources/mapping_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quav::core::sources {
namespace {

using base::json::Value;

using testing::find;

// The smallest entity that can be placed: type and guid stand at the top, while the qualified name
// and name belong under "attributes", where the reader looks for them.
Value entity(std::string_view type, std::string_view guid, std::string_view qualified_name, std::string_view name) {
    return Value{{"typeName", type}, {"guid", guid}, {"attributes", {{"qualifiedName", qualified_name}, {"name", name}}}};
}

// The data map writes the port into the server segment; the Azure SQL suffix must be seen
// through it. The line after the first document is broken and must not stop the file.
TEST(AtlasMapping, TheExportFileWithThePurviewExamplesTable) {
    // The path starts at the source directory, so the working directory does not matter. A fixture
    // that cannot be opened leaves the text empty and shows up as the failed ASSERT_TRUE on the
    // read.
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/sources/atlas_export.jsonl");
    std::stringstream text;
    text << in.rdbuf();
    const auto read = import_atlas_file(text.str());
    ASSERT_TRUE(read) << read.error().detail;
    // The table and its column are the two; the broken line adds nothing to the count.
    EXPECT_EQ(read->warnings, std::vector<std::string>{"Read 2 Atlas entities."});
    const auto* table = find(read->import, "sqlobj:exampleaccount.database.windows.net/examplesqlmidb.dbo.exampledata1");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->technology, "Azure SQL table");
    EXPECT_EQ(table->description, "Example data");
    EXPECT_EQ(table->properties.at("classification"), "personal.email");
    EXPECT_EQ(table->properties.at("catalog.owner"), "Owner One");
    // An export file comes without an account, and the address cannot be built without one.
    EXPECT_FALSE(table->properties.contains("purview.url"));
    ASSERT_EQ(table->columns.size(), 1u);
    EXPECT_EQ(table->columns[0].data_type, "nvarchar");
    EXPECT_EQ(table->columns[0].details.at("tag.personal.email"), "classification");
    EXPECT_EQ(read->import.source, "purview");
    // No process in the file means no lineage view.
    EXPECT_TRUE(read->import.views.empty());
}

TEST(AtlasMapping, ExportFilesWithoutEntities) {
    // Four ways to hold no entity: no text, a readable but empty document, lines of which none
    // parses, and "entities" that is not a list.
    for (const std::string_view text : {"", "[]", "not json\n{also not", "{\"entities\": 5}"}) {
        const auto read = import_atlas_file(text);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error().detail,
                  "no Atlas entities found (expected an entity/bulk response or an export with \"entities\")");
    }
    // A single entity without a list around it is accepted too. Its name has no scheme, so it
    // lands by the "table" in its type.
    const auto bare = import_atlas_file(entity("hive_table", "g", "t@cluster", "t").dump());
    ASSERT_TRUE(bare);
    EXPECT_NE(find(bare->import, "atlas:t@cluster"), nullptr);
}

TEST(AtlasMapping, WhereDatasetsLand) {
    struct Case {
        std::string type;
        std::string qualified_name;
        std::string id; // empty: skipped
        std::string technology;
    };
    // The rows cover each rule with its near misses: a host in mixed case, three segments where
    // four are needed, a schema instead of a table, and an https name whose type holds no path
    // word. In the last row both the port and "#col" must be gone from the id.
    const std::vector<Case> cases{
        {"azure_sql_table", "mssql://Srv.DATABASE.windows.net/db/dbo/t", "sqlobj:srv.database.windows.net/db.dbo.t",
         "Azure SQL table"},
        {"azure_sql_table", "mssql://srv.example.com/db/dbo/t", "sqlobj:srv.example.com/db.dbo.t", "SQL Server table"},
        {"azure_sql_table", "mssql://srv/db/t", "atlas:mssql://srv/db/t", "azure_sql_table"},
        {"azure_sql_schema", "mssql://srv/db/s", "", ""},
        {"snowflake_table", "snowflake://acme/d/s/t", "sqlobj:acme.snowflakecomputing.com/d.s.t", "Snowflake table"},
        {"bigquery_table", "bigquery://x/p/d/t", "sqlobj:bigquery.googleapis.com/p.d.t", "BigQuery table"},
        {"databricks_table", "databricks://ws/catalogs/c/schemas/s/tables/t", "uc:c.s.t", "Delta table"},
        {"databricks_table", "databricks://ws/catalogs/c/schemas/s", "", ""},
        {"azure_datalake_gen2_path", "https://acct.dfs.core.windows.net/fs/dir/file.csv",
         "path:https://acct.dfs.core.windows.net/fs/dir/file.csv", "Cloud storage"},
        {"azure_blob_thing", "https://x/y", "path:https://x/y", "Cloud storage"},
        {"some_entity", "https://x/y", "", ""},
        {"postgresql_table", "postgresql://pg:5432/d/s/t#col", "sqlobj:pg/d.s.t", "PostgreSQL table"},
    };
    for (const Case& c : cases) {
        // Each case is mapped in a call of its own, so an empty element list means that this very
        // entity was skipped.
        const auto result = map_atlas_entities({entity(c.type, "g1", c.qualified_name, "n")}, {}, "acct");
        if (c.id.empty()) {
            EXPECT_TRUE(result.elements.empty()) << c.qualified_name;
            continue;
        }
        const auto* element = find(result, c.id);
        ASSERT_NE(element, nullptr) << c.qualified_name;
        EXPECT_EQ(element->technology, c.technology) << c.qualified_name;
        EXPECT_EQ(element->properties.at("purview.guid"), "g1");
        EXPECT_EQ(element->properties.at("purview.url"),
                  "https://web.purview.azure.com/resource/acct/main/catalog/entity?guid=g1");
    }
}

TEST(AtlasMapping, ColumnsTermsAndProcesses) {
    // Column c2 repeats c1 in another letter case and c3 names an unknown table, so only c1 is
    // kept. Process p1 has three inputs, but c1 is a column and the last has no guid, which leaves
    // t1. Process p2 knows neither end and must vanish.
    std::vector<Value> entities{
        entity("hive_table", "t1", "db.a@c", "a"),
        entity("hive_table", "t2", "db.b@c", "b"),
        Value::parse(R"({"typeName":"hive_column","guid":"c1","attributes":{"name":"ID","type":"INT"},
                         "relationshipAttributes":{"table":{"guid":"t1"}}})"),
        Value::parse(R"({"typeName":"hive_column","guid":"c2","attributes":{"name":"id"},"relationshipAttributes":{"table":{"guid":"t1"}}})"),
        Value::parse(R"({"typeName":"hive_column","guid":"c3","attributes":{"name":"x"},"relationshipAttributes":{"table":{"guid":"nope"}}})"),
        Value::parse(R"({"typeName":"Process","guid":"p1","attributes":{"name":"load","qualifiedName":"q",
                         "inputs":[{"guid":"t1"},{"guid":"c1"},{}],"outputs":[{"guid":"t2"}]}})"),
        Value::parse(R"({"typeName":"adf_copy_activity","guid":"p2","attributes":{"name":"none","inputs":[{"guid":"zz"}]}})"),
    };
    // One reference for each rule: an empty display text is skipped, a bare guid is looked up in
    // the glossary, and a display text is used as it stands.
    entities[0]["relationshipAttributes"] = Value::parse(R"({"meanings":[{"displayText":""},{"guid":"term1"},{"displayText":"Revenue"}]})");
    // Both names reduce to the same label, which must appear once.
    entities[0]["classifications"] = Value::parse(R"([{"typeName":"MICROSOFT.PERSONAL_NAME"},{"typeName":"PERSONAL_NAME"}])");
    const auto result = map_atlas_entities(entities, {{"term1", "Customer"}}, "");
    const auto* a = find(result, "atlas:db.a@c");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->properties.at("glossary.terms"), "Customer, Revenue");
    EXPECT_EQ(a->properties.at("classification"), "personal name");
    ASSERT_EQ(a->columns.size(), 1u);
    EXPECT_EQ(a->columns[0].name, "ID");
    EXPECT_EQ(a->columns[0].data_type, "int");
    const auto* pipeline = find(result, "purview:p1");
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->technology, "Process");
    EXPECT_EQ(find(result, "purview:p2"), nullptr);
    // One flow from t1 into the pipeline and one from the pipeline to t2.
    ASSERT_EQ(result.relationships.size(), 2u);
    ASSERT_EQ(result.views.size(), 1u);
    EXPECT_EQ(result.views[0].id, "view-purview-lineage");
    EXPECT_TRUE(result.scope_ids.empty());
}

} // namespace
} // namespace quav::core::sources
