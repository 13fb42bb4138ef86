/*
 * Checks the cell rules, the database filter and the statement texts on literal input, without a
 * connection to Snowflake. Short statements are compared whole, the two long history queries by
 * the fragments where arguments and domain lists are inserted.
 */
#include "base/json/full_value.hpp"
#include "core/snowflake/snowflake_metadata.hpp"

#include <gtest/gtest.h>

namespace quav::core::snowflake {
namespace {

TEST(SnowflakeAnswerCells, NamesUpperCasedAndCellsOnlyFromStrings) {
    // One answer serves both collectors. It mixes string, number, boolean and null cells with an
    // item that is no array and an empty array.
    const auto answer = base::json::Value::parse(
        R"({"rowType":[{"name":"table_name"},{"name":3},{"name":"Row_Count"}],
            "data":[["ORDERS",null,"7"],["LINES",3,true],"not a row",[]]})");
    EXPECT_EQ(collect_json_names(answer["rowType"]), (std::vector<std::string>{"TABLE_NAME", "ROW_COUNT"}));
    std::vector<StatementRow> rows;
    collect_result_rows(answer["data"], rows);
    // The last two empty rows have different causes, the text "not a row" and the array [];
    // together they show that four items give four rows.
    const std::vector<StatementRow> expected{
        {"ORDERS", std::nullopt, "7"}, {"LINES", std::nullopt, std::nullopt}, {}, {}};
    EXPECT_EQ(rows, expected);
    // A default value is not an array, which takes the early return.
    EXPECT_TRUE(collect_json_names(base::json::Value()).empty());
}

TEST(SnowflakeDatabases, ListingKeepsTheUsersDatabases) {
    // The headers are upper-case and NAME comes second, so the lookup by lower-case "name" is
    // covered as well.
    const StatementRows listing{{"CREATED_ON", "NAME"},
                                {{"x", "SNOWFLAKE"},
                                 {"x", "SNOWFLAKE_SAMPLE_DATA"},
                                 {"x", "SALES"},
                                 {"x", ""},
                                 {"x", std::nullopt},
                                 {"x", "analytics"},
                                 {"x", "snowflake"}}};
    // The lower-case "snowflake" stays because the filter compares by case; the order of the
    // listing is kept.
    EXPECT_EQ(user_snowflake_databases(listing), (std::vector<std::string>{"SALES", "analytics", "snowflake"}));
}

TEST(SnowflakeStatements, NamesAsListedQuotedAndInLists) {
    EXPECT_EQ(snowflake_quoted_name("analytics"), "\"analytics\"");
    // The inner quote is doubled and the outer pair added: five characters become eight.
    EXPECT_EQ(snowflake_quoted_name("my\"db"), "\"my\"\"db\"");
    // A quoted lower-case database is stored lower-case; account-usage rows name it so.
    EXPECT_EQ(snowflake_database_list({"SALES", "analytics"}), "'SALES','analytics'");
    // A quote inside a name is doubled, while the comma between names stays outside the literals.
    EXPECT_EQ(snowflake_database_list({"DEV", "it's"}), "'DEV','it''s'");
    // Snowflake reads \' as an escaped quote: a backslash left single would end the string late.
    EXPECT_EQ(snowflake_database_list({R"(x\)", R"(\')", R"(a\\b)"}), R"('x\\','\\''','a\\\\b')");
    EXPECT_EQ(tables_sql("\"analytics\""),
              "select table_catalog, table_schema, table_name, table_type, comment, row_count from "
              "\"analytics\".information_schema.tables where table_schema <> 'INFORMATION_SCHEMA'");
    // The single argument has to appear in both "in" conditions.
    EXPECT_EQ(object_dependencies_sql("'A'"),
              "select referenced_database, referenced_schema, referenced_object_name, referenced_object_domain, "
              "referencing_database, referencing_schema, referencing_object_name, referencing_object_domain from "
              "snowflake.account_usage.object_dependencies where referencing_database in ('A') or "
              "referenced_database in ('A')");
    const std::string access = access_history_sql(90, "'A'");
    // The day count is passed as 90 and gets its minus sign from the statement text.
    EXPECT_NE(access.find("dateadd(day, -90, current_timestamp())"), std::string::npos);
    // The fragment includes the parentheses around the "or". Without them "and" would bind
    // tighter, and a match on the target database alone would pass by the date and domain filters.
    EXPECT_NE(access.find("tgt.value:\"objectDomain\"::string in ('Table','View','Materialized view','External "
                          "table','Dynamic table','Stage') and (split_part(src.value:\"objectName\"::string, '.', 1) "
                          "in ('A') or split_part(tgt.value:\"objectName\"::string, '.', 1) in ('A'))"),
              std::string::npos);
    const std::string usage = table_usage_sql(7, "'A'");
    // The runs of blanks belong to the statement text, so reformatting the query breaks this
    // check.
    EXPECT_NE(usage.find("from (         select"), std::string::npos);
    // Covers the end of the second half, with its own grouping, and the outer grouping that merges
    // both halves.
    EXPECT_NE(usage.find("dateadd(day, -7, current_timestamp()) and f.value:\"objectDomain\"::string in "
                         "('Table','Materialized view','External table','Dynamic table')          and "
                         "split_part(f.value:\"objectName\"::string, '.', 1) in ('A') group by 1         ) group by 1"),
              std::string::npos);
}

} // namespace
} // namespace quav::core::snowflake
