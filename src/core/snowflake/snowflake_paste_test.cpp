/*
 * Feeds pasted text to parse_snowflake_results_text and checks which metadata field each grid
 * lands in, how its cells are unquoted and how the account becomes a host name. The cases go from
 * one grid written three ways, through pastes of several grids with quoted line breaks, to texts
 * that are refused. Every test brings its own input and shares no state; the columns CSV is a
 * constant that nothing changes.
 */
#include "core/snowflake/snowflake_paste.hpp"

#include "base/replace_all.hpp"

#include <gtest/gtest.h>

namespace quav::core::snowflake {
namespace {

// The last row carries NULL in upper case and null in lower case side by side, since the two are
// read differently.
const std::string kColumnsCsv = "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,DATA_TYPE,COMMENT\n"
                                "SALES,PUBLIC,ORDERS,ID,NUMBER,\"a,b\"\n"
                                "SALES,PUBLIC,ORDERS,NOTE,TEXT,\"say \"\"hi\"\"\"\n"
                                "SALES,PUBLIC,ORDERS,NULL,null,NULL\n";

TEST(SnowflakePaste, TabSeparatedAndCsvReadAlike) {
    // A comma is plain text in a tab-separated cell, so a,b stands here without the quotes the CSV
    // needs.
    const std::string tsv = "TABLE_CATALOG\tTABLE_SCHEMA\tTABLE_NAME\tCOLUMN_NAME\tDATA_TYPE\tCOMMENT\n"
                            "SALES\tPUBLIC\tORDERS\tID\tNUMBER\ta,b\n"
                            "SALES\tPUBLIC\tORDERS\tNOTE\tTEXT\t\"say \"\"hi\"\"\"\n"
                            "SALES\tPUBLIC\tORDERS\tNULL\tnull\tNULL\n";
    // The middle text is the CSV with CRLF line ends; a carriage return left in the last cell of a
    // row would break the COMMENT checks.
    for (const std::string& text : {kColumnsCsv, base::replaced_all(kColumnsCsv, "\n", "\r\n"), tsv}) {
        const auto metadata = parse_snowflake_results_text(text, "");
        ASSERT_TRUE(metadata) << text;
        // An empty account still gives a host name, with snowflake in place of the account.
        EXPECT_EQ(metadata->account, "snowflake.snowflakecomputing.com");
        ASSERT_EQ(metadata->columns.size(), 1U);
        const auto& rows = metadata->columns[0].rows;
        ASSERT_EQ(rows.size(), 3U);
        EXPECT_EQ(rows[0][5], "a,b");
        EXPECT_EQ(rows[1][5], "say \"hi\"");
        EXPECT_EQ(rows[2][3], std::nullopt);
        // Only the upper-case NULL means no value; a lower-case null stays as text.
        EXPECT_EQ(rows[2][4], "null");
        // Without a COLUMN_ID header the grid cannot supply column ids.
        EXPECT_FALSE(metadata->column_ids);
    }
}

// A procedure body copied whole holds line breaks and empty lines inside its quotes; the
// grid and every grid after it stay whole.
TEST(SnowflakePaste, QuotedDefinitionsSpanLinesAndEmptyLines) {
    // A comma-separated grid is followed by a tab-separated one, so the separator has to be found
    // for each grid and not once for the whole paste. The empty line inside the quotes must not
    // end the first grid, while the one after NEXT must.
    const std::string text =
        "PROCEDURE_CATALOG,PROCEDURE_SCHEMA,PROCEDURE_NAME,PROCEDURE_LANGUAGE,PROCEDURE_DEFINITION\n"
        "SALES,ETL,LOAD,SQL,\"begin\n  insert into t select * from s;\n\n  call \"\"Q\"\"();\nend\"\n"
        "SALES,ETL,NEXT,SQL,select 1\n"
        "\n"
        "Table Catalog\tTable Schema\tTable Name\tTable Type\n"
        "SALES\tETL\tT\tBASE TABLE\n";
    const auto metadata = parse_snowflake_results_text(text, "xy12345");
    ASSERT_TRUE(metadata);
    ASSERT_EQ(metadata->procedures.size(), 1U);
    const auto& rows = metadata->procedures[0].rows;
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0][4], "begin\n  insert into t select * from s;\n\n  call \"Q\"();\nend");
    EXPECT_EQ(rows[1][2], "NEXT");
    ASSERT_EQ(metadata->tables.size(), 1U);
    // Header names are brought to one form: Table Catalog is stored as TABLE_CATALOG.
    EXPECT_EQ(metadata->tables[0].columns,
              (std::vector<std::string>{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"}));
    EXPECT_EQ(metadata->account, "xy12345.snowflakecomputing.com");
}

TEST(SnowflakePaste, GridsGoWhereTheirHeadersSay) {
    // Each small grid carries just enough headers to be recognised. Two kinds come twice on
    // purpose, access history and column ids, to show which grid is kept.
    const std::string text = "REFERENCING_OBJECT_NAME,X\na,b\n\n"
                             "SOURCE,TARGET\nold,old\n\nSOURCE_OBJECT\nnew\n\n"
                             "PK_TABLE_NAME\nT\n\nCONSTRAINT_NAME,KEY_SEQUENCE\nC,1\n\n"
                             "name,predecessors,schedule\nT,,\n\ntarget_lag\n1 HOUR\n\n"
                             "AVG_MINUTES\n1\n\nOBJECT_NAME,LAST_WRITE\nA.B.C,x\n\n"
                             "COLUMN_NAME,COLUMN_ID\nC,1\n\n"
                             "COLUMN_NAME,COLUMN_ID,DATA_TYPE\nC,2,NUMBER\n\n"
                             "TABLE_TYPE\nVIEW\n\n"
                             "WHAT,null\n1,2\n"
                             "   \n"
                             "STILL,SAME\n";
    const auto metadata = parse_snowflake_results_text(text, "a");
    ASSERT_TRUE(metadata);
    EXPECT_TRUE(metadata->object_dependencies);
    // Both SOURCE,TARGET and SOURCE_OBJECT are read as access history, and the later grid replaces
    // the earlier one, so old is gone.
    EXPECT_EQ(metadata->access_history->rows[0][0], "new");
    // Key grids add up instead: the PK_TABLE_NAME grid and the KEY_SEQUENCE grid are both kept.
    EXPECT_EQ(metadata->keys.size(), 2U);
    EXPECT_EQ(metadata->tasks.size(), 1U);
    EXPECT_EQ(metadata->dynamic_tables.size(), 1U);
    EXPECT_TRUE(metadata->task_runs);
    EXPECT_TRUE(metadata->table_usage);
    // COLUMN_NAME with COLUMN_ID alone is not a columns grid; only the one that also has DATA_TYPE
    // counts.
    EXPECT_EQ(metadata->columns.size(), 1U);
    EXPECT_EQ(metadata->column_ids->rows[0][1], "2"); // the columns grid with ids serves both
    EXPECT_EQ(metadata->tables.size(), 1U);
    EXPECT_FALSE(metadata->usage_days);
    // A line of blanks separates nothing: the next grid's header is one more data row.
    EXPECT_EQ(metadata->warnings, (std::vector<std::string>{"Skipped a block with columns WHAT, NULL"}));
}

TEST(SnowflakePaste, PastesWithoutCatalogueGridsAreRefused) {
    // The first and last texts do hold a known grid, tasks and keys, but neither kind is enough by
    // itself to make a paste acceptable.
    for (const std::string text :
         {"name\tpredecessors\tschedule\nT\t\t\n", "", "\n\n", "PK_TABLE_NAME\nT\n\nA,B\n1,2\n"}) {
        const auto refused = parse_snowflake_results_text(text, "a");
        ASSERT_FALSE(refused) << text;
        EXPECT_EQ(model::fmt_core_error(refused.error()),
                  "no Snowflake results recognised; paste INFORMATION_SCHEMA.COLUMNS / TABLES, OBJECT_DEPENDENCIES "
                  "or ACCESS_HISTORY results with their header row");
    }
}

} // namespace
} // namespace quav::core::snowflake
