#include "core/databricks/queries.hpp"

#include <gtest/gtest.h>

namespace quav::core::databricks {
namespace {

std::string text_or_error(const SqlText& text) { return text ? *text : "error: " + text.error(); }

TEST(DatabricksQueries, ChecksTheScopeBeforeAnyText) {
    struct Case {
        Scope scope;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{.days = 0}, "choose at least one catalog, schema or table"},
        {{.catalogs = {"main"}, .days = 0}, "lineage window must be between 1 and 365 days"},
        {{.catalogs = {"main"}, .days = 366}, "lineage window must be between 1 and 365 days"},
        {{.catalogs = {"main"}, .days = 1}, ""},
        {{.catalogs = {"main"}, .days = 365}, ""},
    };
    for (const Case& c : cases) {
        const auto valid = validate_scope(c.scope);
        EXPECT_EQ(valid ? "" : valid.error(), c.expected);
        // The window-only texts check the scope too.
        EXPECT_EQ(job_runs_sql(c.scope).has_value(), c.expected.empty());
        EXPECT_EQ(cost_sql(c.scope).has_value(), c.expected.empty());
    }
}

TEST(DatabricksQueries, FiltersSystemTablesByTheWholeSelection) {
    const Scope scope{.catalogs = {"Main "}, .schemas = {"sales.crm"}, .tables = {"hr.core.people"}};
    EXPECT_EQ(text_or_error(scope_filter(scope, "table_catalog", "table_schema", "table_name")),
              "(lower(table_catalog) IN ('main') OR lower(concat(table_catalog, '.', table_schema)) IN ('sales.crm') "
              "OR lower(concat(table_catalog, '.', table_schema, '.', table_name)) IN ('hr.core.people'))");
    EXPECT_EQ(text_or_error(scope_filter({.schemas = {"sales.cr m"}}, "c", "s", "t")),
              "error: 'sales.cr m' is not a valid catalog or schema name");
    EXPECT_EQ(text_or_error(scope_filter({.schemas = {" Sales.O'Hare "}}, "c", "s", "t")),
              "error: 'sales.o'hare' is not a valid catalog or schema name");
}

TEST(DatabricksQueries, SplitsTheSelectionByCatalog) {
    const Scope scope{
        .catalogs = {"Main "}, .schemas = {"sales.crm ", "nodot"}, .tables = {"hr.core.people", "a.b", "a.b.c.d"}};
    const auto scopes = catalog_scopes(scope);
    ASSERT_EQ(scopes.size(), 3U);
    EXPECT_EQ(scopes[0], (CatalogScope{.name = "hr", .tables = {{"core", "people"}}}));
    EXPECT_EQ(scopes[1], (CatalogScope{.name = "main", .whole = true}));
    EXPECT_EQ(scopes[2], (CatalogScope{.name = "sales", .schemas = {"crm"}}));
    EXPECT_EQ(text_or_error(catalog_filter(scopes[0], "table_schema")),
              "((table_schema = 'core' AND table_name IN ('people')))");
    EXPECT_EQ(text_or_error(catalog_filter(scopes[1], "table_schema")), "TRUE");
    EXPECT_EQ(text_or_error(catalog_filter(CatalogScope{.name = "x"}, "table_schema")), "FALSE");
    EXPECT_EQ(text_or_error(catalog_tables_sql(scopes[1])),
              "SELECT table_catalog, table_schema, table_name, table_type, data_source_format, table_owner, comment,\n"
              "       CAST(last_altered AS STRING) AS last_altered\n"
              "FROM `main`.information_schema.tables\n"
              "WHERE table_schema <> 'information_schema' AND TRUE");
    EXPECT_EQ(text_or_error(catalog_columns_sql({.name = "my.cat", .whole = true})),
              "error: 'my.cat' is not a valid catalog name");
}

TEST(DatabricksQueries, ReadsAManyTableSchemaWhole) {
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) names.push_back("main.big.t" + std::to_string(i));
    names.push_back("Main.Small.Orders");
    auto scopes = catalog_scopes_for_tables(names);
    ASSERT_EQ(scopes.size(), 1U);
    EXPECT_EQ(scopes[0].tables.size(), 151U);
    names.push_back("main.big.t150");
    scopes = catalog_scopes_for_tables(names);
    EXPECT_EQ(scopes[0].schemas, std::vector<std::string>{"big"});
    EXPECT_EQ(scopes[0].tables, (std::vector<std::pair<std::string, std::string>>{{"small", "orders"}}));
    EXPECT_FALSE(scopes[0].whole);
}

TEST(DatabricksQueries, SearchesWithAPatternOrRefusesTheText) {
    EXPECT_EQ(text_or_error(search_sql(" Sales  Orders ", 300)),
              "SELECT table_catalog, table_schema, table_name, table_type\n"
              "FROM system.information_schema.tables\n"
              "WHERE table_schema <> 'information_schema' AND lower(concat_ws('.', table_catalog, table_schema, "
              "table_name)) LIKE '%sales%%orders%'\n"
              "ORDER BY table_catalog, table_schema, table_name LIMIT 300");
    for (const std::string bad : {"a", " b ", "o'hare", "x;drop", "ab%"})
        EXPECT_EQ(text_or_error(search_sql(bad, 300)), "error: search for at least two letters, digits, _ - or .")
            << bad;
}

TEST(DatabricksQueries, WritesTheOfflineScriptInNineSections) {
    const auto script = offline_script({.catalogs = {"main"}, .days = 30});
    ASSERT_TRUE(script.has_value());
    for (int section = 1; section <= 9; ++section)
        EXPECT_NE(script->find("-- " + std::to_string(section) + ". "), std::string::npos) << section;
    EXPECT_NE(script->find("QUALIFY ROW_NUMBER() OVER (PARTITION BY job_id ORDER BY change_time DESC) = 1\nUNION ALL\n"
                           "SELECT 'PIPELINE'"),
              std::string::npos);
    EXPECT_NE(script->find("DATE_SUB(CURRENT_DATE(), 30)"), std::string::npos);
    EXPECT_TRUE(script->ends_with("GROUP BY 1, 2);\n"));
    EXPECT_EQ(text_or_error(offline_script({.catalogs = {"main"}, .tables = {"main.s.t x"}})),
              "error: 'main.s.t x' is not a valid catalog or schema name");
}

} // namespace
} // namespace quav::core::databricks
