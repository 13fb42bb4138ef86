/*
 * Fixes the wording of the catalogue and usage statements without a server. Database names
 * containing a bracket or an apostrophe show whether the name is escaped wherever it lands. One
 * catalogue statement and the usage statement are compared in full; the others are checked by
 * counting their prefixes.
 */
#include "core/sqlserver/sqlserver_catalog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::sqlserver {
namespace {

// Counts occurrences that do not overlap. The part must not be empty, or the search would never
// advance.
std::size_t count(std::string_view text, std::string_view part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

TEST(CatalogueStatements, SixLabelsInOrderEachNamingTheBracketedDatabase) {
    const auto statements = sqlserver_catalog_queries("a]b");
    std::vector<std::string> labels;
    for (const auto& statement : statements) labels.push_back(statement.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"objects", "columns", "primary keys", "foreign keys",
                                                "procedures and views", "dependencies"}));
    // One number per statement in label order, equal to the catalogue views it reads: foreign keys
    // use seven. Adding a join to a template means raising its number here.
    const std::vector<std::size_t> prefixes{3, 4, 5, 7, 3, 3};
    for (std::size_t i = 0; i < statements.size(); ++i) {
        EXPECT_EQ(count(statements[i].sql, "[a]]b].sys."), prefixes[i]) << statements[i].label;
        // The same count without the database in front: if a view lacked the prefix, this number
        // would exceed the one above.
        EXPECT_EQ(count(statements[i].sql, ".sys."), prefixes[i]) << statements[i].label;
        EXPECT_EQ(statements[i].sql.find("{}"), std::string::npos);
    }
    EXPECT_EQ(statements[0].sql,
              "SELECT s.name, o.name, o.type_desc, CAST(ep.value AS NVARCHAR(4000)) FROM [a]]b].sys.objects o JOIN "
              "[a]]b].sys.schemas s ON s.schema_id = o.schema_id LEFT JOIN [a]]b].sys.extended_properties ep ON "
              "ep.major_id = o.object_id AND ep.minor_id = 0 AND ep.class = 1 AND ep.name = 'MS_Description' WHERE "
              "o.type IN ('U','V','P','IF','TF') AND o.is_ms_shipped = 0");
}

// Byte for byte, blank runs included; the latest read time is taken per row before MAX.
TEST(CatalogueStatements, UsageStatementQuotesTheNameAndAggregatesThePerRowLatest) {
    // The apostrophe stays single inside brackets and is doubled only in the DB_ID literal.
    EXPECT_EQ(sqlserver_usage_query("o'brien"),
              "SELECT s.name, t.name, CAST(SUM(us.user_seeks + us.user_scans + us.user_lookups) AS NVARCHAR(20)),"
              "                 CONVERT(NVARCHAR(30), MAX(lr.v), 120),"
              "                 CONVERT(NVARCHAR(30), MAX(us.last_user_update), 120)"
              "          FROM [o'brien].sys.tables t JOIN [o'brien].sys.schemas s ON s.schema_id = t.schema_id"
              "          LEFT JOIN sys.dm_db_index_usage_stats us ON us.object_id = t.object_id AND us.database_id = "
              "DB_ID(N'o''brien')"
              "          OUTER APPLY (SELECT MAX(v) AS v FROM (VALUES (us.last_user_seek), (us.last_user_scan), "
              "(us.last_user_lookup)) AS x(v)) lr"
              "          WHERE t.is_ms_shipped = 0 GROUP BY s.name, t.name");
    // That text would mean an aggregate placed directly over a subquery, which the server refuses.
    EXPECT_EQ(sqlserver_usage_query("x").find("MAX((SELECT"), std::string::npos);
}

} // namespace
} // namespace quav::core::sqlserver
