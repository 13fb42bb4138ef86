/*
 * Pins the SQL texts of the Databricks query builders, mostly as exact strings, and the messages
 * they give when they refuse a scope or a name. The tests go from scope validation through the
 * system-table filters and the split by catalog to the offline script, which is cut back into its
 * sections and compared with the single builders. No statement is run, so a change of wording,
 * spacing or line breaks in a builder shows up here as a failed comparison.
 */
#include "core/databricks/queries.hpp"

#include "base/unicode_text.hpp"
#include "core/databricks/exported_files.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <array>

namespace quav::core::databricks {
namespace {

// Folds both outcomes into one string, so a single comparison covers a statement or a refusal. The
// prefix keeps a message from passing for SQL, and an unexpected refusal prints its reason instead
// of being dereferenced.
std::string text_or_error(const SqlText& text) { return text ? *text : "error: " + text.error().text(); }

TEST(DatabricksQueries, ChecksTheScopeBeforeAnyText) {
    struct Case {
        Scope scope;
        std::string expected;
    };
    // The window is tested at both edges: 1 and 365 pass, 0 and 366 fail. The first case breaks
    // both rules, with nothing selected and 0 days, and expects the selection message, which fixes
    // the order of the two checks.
    const std::vector<Case> cases = {
        {{.days = 0}, "choose at least one catalog, schema or table"},
        {{.catalogs = {"main"}, .days = 0}, "lineage window must be between 1 and 365 days"},
        {{.catalogs = {"main"}, .days = 366}, "lineage window must be between 1 and 365 days"},
        {{.catalogs = {"main"}, .days = 1}, ""},
        {{.catalogs = {"main"}, .days = 365}, ""},
    };
    for (const Case& c : cases) {
        const auto valid = validate_scope(c.scope);
        // An empty expected text stands for a valid scope, and the two builders below must succeed
        // in exactly those cases.
        EXPECT_EQ(valid ? "" : valid.error().text(), c.expected);
        // The window-only texts check the scope too.
        EXPECT_EQ(job_runs_sql(c.scope).has_value(), c.expected.empty());
        EXPECT_EQ(cost_sql(c.scope).has_value(), c.expected.empty());
    }
}

TEST(DatabricksQueries, FiltersSystemTablesByTheWholeSelection) {
    const Scope scope{.catalogs = {"Main "}, .schemas = {"sales.crm"}, .tables = {"hr.core.people"}};
    // "Main " is trimmed and lowered to 'main'. The three kinds of selection are alternatives, and
    // the outer parentheses let the filter be joined to other conditions with AND.
    EXPECT_EQ(text_or_error(scope_filter(scope, "table_catalog", "table_schema", "table_name")),
              "(lower(table_catalog) IN ('main') OR lower(concat(table_catalog, '.', table_schema)) IN ('sales.crm') "
              "OR lower(concat(table_catalog, '.', table_schema, '.', table_name)) IN ('hr.core.people'))");
    // Only the ends are trimmed, so a blank inside a name remains and the name is refused.
    EXPECT_EQ(text_or_error(scope_filter({.schemas = {"sales.cr m"}}, "c", "s", "t")),
              "error: 'sales.cr m' is not a valid catalog or schema name");
    // The message quotes the name after trimming and lowering, not as it was typed.
    EXPECT_EQ(text_or_error(scope_filter({.schemas = {" Sales.O'Hare "}}, "c", "s", "t")),
              "error: 'sales.o'hare' is not a valid catalog or schema name");
}

TEST(DatabricksQueries, SplitsTheSelectionByCatalog) {
    // A schema needs two parts and a table three. "nodot", "a.b" and "a.b.c.d" have the wrong
    // number and are left out without an error, so only three catalogs remain.
    const Scope scope{
        .catalogs = {"Main "}, .schemas = {"sales.crm ", "nodot"}, .tables = {"hr.core.people", "a.b", "a.b.c.d"}};
    const auto scopes = catalog_scopes(scope);
    ASSERT_EQ(scopes.size(), 3U);
    // The result is ordered by catalog name, not by kind or input order: hr comes first although
    // its table was given last.
    EXPECT_EQ(scopes[0], (CatalogScope{.name = "hr", .tables = {{"core", "people"}}}));
    EXPECT_EQ(scopes[1], (CatalogScope{.name = "main", .whole = true}));
    EXPECT_EQ(scopes[2], (CatalogScope{.name = "sales", .schemas = {"crm"}}));
    EXPECT_EQ(text_or_error(catalog_filter(scopes[0], "table_schema")),
              "((table_schema = 'core' AND table_name IN ('people')))");
    // A whole catalog still yields a condition, so the callers can put the filter after AND
    // without a special case.
    EXPECT_EQ(text_or_error(catalog_filter(scopes[1], "table_schema")), "TRUE");
    // A catalog scope with nothing selected matches no row; an empty filter here would read the
    // entire catalog instead.
    EXPECT_EQ(text_or_error(catalog_filter(CatalogScope{.name = "x"}, "table_schema")), "FALSE");
    EXPECT_EQ(text_or_error(catalog_tables_sql(scopes[1])),
              "SELECT table_catalog, table_schema, table_name, table_type, data_source_format, table_owner, comment,\n"
              "       CAST(last_altered AS STRING) AS last_altered\n"
              "FROM `main`.information_schema.tables\n"
              "WHERE table_schema <> 'information_schema' AND TRUE");
    // The catalog is written as a quoted identifier in the FROM clause, and a name with a dot in
    // it is refused there even when the whole catalog is wanted.
    EXPECT_EQ(text_or_error(catalog_columns_sql({.name = "my.cat", .whole = true})),
              "error: 'my.cat' is not a valid catalog name");
}

TEST(DatabricksQueries, ReadsAManyTableSchemaWhole) {
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) names.push_back("main.big.t" + std::to_string(i));
    // The mixed case is lowered, so this name joins the catalog main and does not open a second
    // scope.
    names.push_back("Main.Small.Orders");
    auto scopes = catalog_scopes_for_tables(names);
    ASSERT_EQ(scopes.size(), 1U);
    // Schema big has 150 tables here and small has one, and all 151 are still listed one by one.
    EXPECT_EQ(scopes[0].tables.size(), 151U);
    // The 151st table of big turns that schema into a whole-schema read. Schema small keeps its
    // single table, and the catalog as a whole is not widened.
    names.push_back("main.big.t150");
    scopes = catalog_scopes_for_tables(names);
    EXPECT_EQ(scopes[0].schemas, std::vector<std::string>{"big"});
    EXPECT_EQ(scopes[0].tables, (std::vector<std::pair<std::string, std::string>>{{"small", "orders"}}));
    EXPECT_FALSE(scopes[0].whole);
}

TEST(DatabricksQueries, ATableNameTheLiteralCheckRefusesIsReadWithItsWholeSchema) {
    struct Case {
        std::vector<std::string> names;
        CatalogScope expected;
    };
    // A refused table name widens the read to its schema, and a refused schema name widens it to
    // the catalog. In the first case "Order Lines" takes orders along into the schema sales, while
    // crm keeps its one table. In the last case the blank before "padded" belongs to the table
    // name and is enough to widen the read.
    const std::vector<Case> cases = {
        {{"main.sales.orders", "main.sales.Order Lines", "main.crm.ok"},
         {.name = "main", .schemas = {"sales"}, .tables = {{"crm", "ok"}}}},
        {{"main.sales.orders", "main.sales.caf\xc3\xa9"}, {.name = "main", .schemas = {"sales"}}},
        {{"main.crm.ok", "main.o'hare.x"}, {.name = "main", .whole = true}},
        {{"main.crm. padded"}, {.name = "main", .schemas = {"crm"}}},
    };
    for (const Case& c : cases) {
        const auto scopes = catalog_scopes_for_tables(c.names);
        ASSERT_EQ(scopes.size(), 1U);
        EXPECT_EQ(scopes[0], c.expected) << c.names.back();
        // Widening must leave nothing that the builders refuse, so both texts have to succeed for
        // every case.
        EXPECT_TRUE(catalog_columns_sql(scopes[0]).has_value()) << c.names.back();
        EXPECT_TRUE(catalog_tags_masks_sql(scopes[0]).has_value()) << c.names.back();
    }
}

TEST(DatabricksQueries, SearchesWithAPatternOrRefusesTheText) {
    // The text is trimmed and lowered, and each inner blank becomes its own wildcard: the two
    // blanks between the words give the double %% in the pattern.
    EXPECT_EQ(text_or_error(search_sql(" Sales  Orders ", 300)),
              "SELECT table_catalog, table_schema, table_name, table_type\n"
              "FROM system.information_schema.tables\n"
              "WHERE table_schema <> 'information_schema' AND lower(concat_ws('.', table_catalog, table_schema, "
              "table_name)) LIKE '%sales%%orders%'\n"
              "ORDER BY table_catalog, table_schema, table_name LIMIT 300");
    // " b " has one letter left after trimming and is as short as "a". "ab%" is long enough, but a
    // wildcard may not be typed in.
    for (const std::string bad : {"a", " b ", "o'hare", "x;drop", "ab%"})
        EXPECT_EQ(text_or_error(search_sql(bad, 300)), "error: search for at least two letters, digits, _ - or .")
            << bad;
}

TEST(DatabricksQueries, WritesTheOfflineScriptInNineSections) {
    const auto script = offline_script({.catalogs = {"main"}, .days = 30});
    ASSERT_TRUE(script.has_value());
    // Looks for the numbered heading comments, which the section test further down also uses to
    // cut the script apart.
    for (int section = 1; section <= 9; ++section)
        EXPECT_NE(script->find("-- " + std::to_string(section) + ". "), std::string::npos) << section;
    // The job names and pipeline names form one statement: QUALIFY must be followed by UNION ALL
    // with no semicolon between them.
    EXPECT_NE(script->find("QUALIFY ROW_NUMBER() OVER (PARTITION BY job_id ORDER BY change_time DESC) = 1\nUNION ALL\n"
                           "SELECT 'PIPELINE'"),
              std::string::npos);
    EXPECT_NE(script->find("DATE_SUB(CURRENT_DATE(), 30)"), std::string::npos);
    EXPECT_TRUE(script->ends_with("GROUP BY 1, 2));\n"));
    // The catalog alone would be accepted, but one refused table name makes the whole script fail
    // rather than leave that table out.
    EXPECT_EQ(text_or_error(offline_script({.catalogs = {"main"}, .tables = {"main.s.t x"}})),
              "error: 'main.s.t x' is not a valid catalog or schema name");
}

// One selection of each kind, each in a different catalog, so every branch of the filters is
// filled and catalog_scopes gives hr, main and sales in that order.
const Scope kMixedScope{.catalogs = {"Main"}, .schemas = {"sales.crm"}, .tables = {"hr.core.people"}, .days = 30};

TEST(DatabricksQueries, FillsTheSystemTableTextsWithTheSelection) {
    const std::string filter = "(lower(table_catalog) IN ('main') OR lower(concat(table_catalog, '.', table_schema)) IN "
                               "('sales.crm') OR lower(concat(table_catalog, '.', table_schema, '.', table_name)) IN "
                               "('hr.core.people'))";
    EXPECT_EQ(text_or_error(tables_sql(kMixedScope)),
              "SELECT table_catalog, table_schema, table_name, table_type, data_source_format, table_owner, comment\n"
              "FROM system.information_schema.tables\n"
              "WHERE " + filter + " AND table_schema <> 'information_schema'\n"
              "ORDER BY table_catalog, table_schema, table_name");
    // The lineage table names its columns once for the source and once for the target, so the same
    // filter is expected twice with a different prefix.
    const auto side = [](std::string_view prefix) {
        return fmt::format("(lower({0}_table_catalog) IN ('main') OR lower(concat({0}_table_catalog, '.', "
                           "{0}_table_schema)) IN ('sales.crm') OR lower(concat({0}_table_catalog, '.', "
                           "{0}_table_schema, '.', {0}_table_name)) IN ('hr.core.people'))",
                           prefix);
    };
    // A row counts when either end lies in the selection, which keeps lineage that enters or
    // leaves it.
    EXPECT_EQ(text_or_error(column_lineage_sql(kMixedScope)),
              "SELECT source_table_full_name, source_column_name, target_table_full_name, target_column_name, "
              "COUNT(*) AS events\n"
              "FROM system.access.column_lineage\n"
              "WHERE event_date >= DATE_SUB(CURRENT_DATE(), 30)\n"
              "  AND source_table_full_name IS NOT NULL AND target_table_full_name IS NOT NULL\n"
              "  AND ((" + side("source") + ") OR (" + side("target") + "))\n"
              "GROUP BY ALL");
    const auto scopes = catalog_scopes(kMixedScope);
    ASSERT_EQ(scopes.size(), 3U);
    // The tag views call the schema column schema_name and the mask view calls it table_schema, so
    // the filter differs between the branches. Table tags have no column, and the NULL cast to
    // STRING holds that place so that all three branches have the same six columns.
    EXPECT_EQ(text_or_error(catalog_tags_masks_sql(scopes[0])),
              "SELECT catalog_name AS table_catalog, schema_name AS table_schema, table_name, column_name,\n"
              "       concat('tag.', tag_name) AS detail, tag_value AS value\n"
              "FROM `hr`.information_schema.column_tags WHERE ((schema_name = 'core' AND table_name IN ('people')))\n"
              "UNION ALL\n"
              "SELECT catalog_name, schema_name, table_name, CAST(NULL AS STRING), concat('tag.', tag_name), tag_value\n"
              "FROM `hr`.information_schema.table_tags WHERE ((schema_name = 'core' AND table_name IN ('people')))\n"
              "UNION ALL\n"
              "SELECT table_catalog, table_schema, table_name, column_name, 'mask', concat_ws('.', mask_catalog, "
              "mask_schema, mask_name)\n"
              "FROM `hr`.information_schema.column_masks WHERE ((table_schema = 'core' AND table_name IN ('people')))");
    EXPECT_NE(text_or_error(catalog_columns_sql(scopes[2])).find("WHERE table_schema <> 'information_schema' AND "
                                                                 "(table_schema IN ('crm'))"),
              std::string::npos);
}

// The result columns of a statement: the names its first SELECT list gives, as the SQL editor
// writes them into the header of a downloaded file.
std::vector<std::string> result_columns(std::string_view statement) {
    // The list ends at a FROM that starts a line, so the builders' line breaks matter here. The 7
    // is the length of "SELECT ".
    const auto select = statement.find("SELECT ");
    const auto from = statement.find("\nFROM ", select);
    const std::string_view list = statement.substr(select + 7, from - select - 7);
    std::vector<std::string> columns;
    // Counts open parentheses, so the commas in concat('tag.', tag_name) do not split one column
    // into two.
    int depth = 0;
    std::size_t start = 0;
    // Runs one step past the end and reads a comma there, so the last item is stored by the same
    // code as the others.
    for (std::size_t at = 0; at <= list.size(); ++at) {
        const char c = at < list.size() ? list[at] : ',';
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c != ',' || depth != 0) continue;
        std::string item(base::trim_white_space(list.substr(start, at - start)));
        start = at + 1;
        const auto alias = item.rfind(" AS ");
        // An AS with a closing parenthesis after it belongs to a cast and is no alias.
        // "CAST(last_altered AS STRING) AS last_altered" gives last_altered, because the last AS
        // has none after it. Without an alias, the name is what follows the last dot.
        if (alias != std::string::npos && item.find(')', alias) == std::string::npos) item = item.substr(alias + 4);
        else if (const auto dot = item.rfind('.'); dot != std::string::npos) item = item.substr(dot + 1);
        columns.push_back(item);
    }
    return columns;
}

TEST(DatabricksQueries, EachSectionOfTheOfflineScriptExportsAFileOfItsKind) {
    const auto script = offline_script(kMixedScope);
    ASSERT_TRUE(script.has_value()) << script.error().text();
    // Sections 7 and 8 share a kind, so nine sections give eight different kinds.
    const std::array<ExportKind, 9> kinds = {ExportKind::Tables,        ExportKind::Columns,       ExportKind::Lineage,
                                             ExportKind::Names,         ExportKind::Keys,          ExportKind::ColumnLineage,
                                             ExportKind::ColumnDetails, ExportKind::ColumnDetails, ExportKind::Health};
    std::vector<std::string> sections;
    for (std::size_t section = 1; section <= 9; ++section) {
        const auto begin = script->find("-- " + std::to_string(section) + ". ");
        ASSERT_NE(begin, std::string::npos) << section;
        // The statement begins on the line after the heading and ends before the first semicolon
        // that closes a line.
        const auto body = script->find('\n', begin) + 1;
        const auto end = script->find(";\n", body);
        sections.push_back(script->substr(body, end - body));
        // Only the column names are filled in, so the kind has to be recognised from the header
        // without any data rows.
        Rows header;
        for (std::string& column : result_columns(sections.back())) header.columns.push_back(std::move(column));
        EXPECT_EQ(classify_rows(header), kinds[section - 1]) << section << ": " << fmt::format("{}", header.columns);
    }
    EXPECT_TRUE(script->ends_with(";\n"));
    // The health texts each stand in parentheses, so the job-runs text's WITH is the start of a
    // query of its own and not a word after UNION ALL.
    EXPECT_EQ(sections[8], "(" + *freshness_sql(kMixedScope) + ")\nUNION ALL\n(" + *usage_sql(kMixedScope) +
                               ")\nUNION ALL\n(" + *job_runs_sql(kMixedScope) + ")\nUNION ALL\n(" +
                               *cost_sql(kMixedScope) + ")");
    EXPECT_EQ(sections[3], std::string(kJobNamesSql) + "\nUNION ALL\n" + std::string(kPipelineNamesSql));
    EXPECT_EQ(sections[0], *tables_sql(kMixedScope));
}

} // namespace
} // namespace quav::core::databricks
