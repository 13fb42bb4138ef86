/*
 * Feeds small comma-separated pastes through the whole import and checks what comes out: element
 * ids, host kind, technology, scope, warnings and error texts. One table of product cases covers
 * the defaults, a second test covers the two errors, and a third covers the order of the warnings.
 */
#include "core/warehouses/pasted_warehouse.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quav::core::warehouses {
namespace {

// One table in schema HR with no database column, so the database part of its id comes from the
// import's own default. The capitals also show the lower-casing: HR and EMP end as hr.emp.
constexpr std::string_view kTables = "owner,table_name,table_type\nHR,EMP,TABLE\n";

TEST(ImportPastedWarehouse, PicksHostKindAndDefaultsByProduct) {
    struct Case {
        const char* product;
        const char* host;
        const char* database;
        std::string source;
        std::string host_id;
        model::ElementKind host_kind;
        std::string table_id;
        std::string technology;
        // The database read, not its host: two databases (or projects) on one host are two sources.
        std::string scope;
    };
    // The empty product falls back to Database, and " Oracle " shows the trimming. With no
    // database given, Oracle gets oracle while the empty product and BigQuery get default; the
    // given Sales ends as sales in the id. BigQuery passes no host and still succeeds.
    const std::vector<Case> cases{
        {"", "db01", "", "database", "host:db01", model::ElementKind::server, "sqlobj:db01/default.hr.emp",
         "Database table", "sqldb:db01/default"},
        {" Oracle ", "DB01", "", "oracle", "host:db01", model::ElementKind::server, "sqlobj:db01/oracle.hr.emp",
         "Oracle table", "sqldb:db01/oracle"},
        {"SAP HANA", "h", "Sales", "sap-hana", "host:h", model::ElementKind::data_warehouse, "sqlobj:h/sales.hr.emp",
         "SAP HANA table", "sqldb:h/sales"},
        {"BigQuery", "", "", "bigquery", "host:bigquery.googleapis.com", model::ElementKind::data_warehouse,
         "sqlobj:bigquery.googleapis.com/default.hr.emp", "BigQuery table", "sqldb:bigquery.googleapis.com/default"},
    };
    for (const auto& c : cases) {
        const auto read = import_pasted_warehouse(c.product, c.host, c.database, kTables);
        ASSERT_TRUE(read.has_value()) << c.product;
        EXPECT_EQ(read->import.source, c.source);
        const auto host = std::ranges::find(read->import.elements, c.host_id, &model::Element::id);
        ASSERT_NE(host, read->import.elements.end()) << c.product;
        EXPECT_EQ(host->kind, c.host_kind) << c.product;
        const auto table = std::ranges::find(read->import.elements, c.table_id, &model::Element::id);
        ASSERT_NE(table, read->import.elements.end()) << c.product;
        EXPECT_EQ(table->technology, c.technology);
        EXPECT_EQ(read->import.scope_ids, std::vector<std::string>{c.scope}) << c.product;
    }
    // PostgreSQL fills the schema a row leaves out with public.
    const auto pg = import_pasted_warehouse("PostgreSQL", "pg", "", "table_name,table_type\nt,BASE TABLE\n");
    ASSERT_TRUE(pg.has_value());
    EXPECT_NE(std::ranges::find(pg->import.elements, "sqlobj:pg/default.public.t", &model::Element::id),
              pg->import.elements.end());
}

TEST(ImportPastedWarehouse, ExplainsWhatIsMissing) {
    const auto no_host = import_pasted_warehouse("PostgreSQL", "  ", "", kTables);
    ASSERT_FALSE(no_host.has_value());
    EXPECT_EQ(model::fmt_core_error(no_host.error()),
              "enter the database host (or a name for it) so tables from other sources match");
    // The paste does split into a block with the header FOO, BAR, but the import takes nothing
    // from it, so this fails after the host test has passed.
    const auto nothing = import_pasted_warehouse("Oracle", "h", "", "foo,bar\n1,2\n");
    ASSERT_FALSE(nothing.has_value());
    EXPECT_EQ(model::fmt_core_error(nothing.error()),
              "no catalog results recognised; paste the query results with their header rows (see Show SQL)");
}

TEST(ImportPastedWarehouse, SummaryComesFirstThenSkippedBlocks) {
    // kTables ends in a line feed, so the one added here makes a blank line and foo starts a
    // second block. One recognised block is enough to succeed; the other only leaves a warning.
    const auto read = import_pasted_warehouse("Oracle", "h", "", fmt::format("{}\nfoo\n1\n", kTables));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->warnings, (std::vector<std::string>{"Read 1 Oracle table and view, 0 key columns.",
                                                        "Skipped a block with columns FOO"}));
}

} // namespace
} // namespace quav::core::warehouses
