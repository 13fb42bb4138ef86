#include "base/json/full_value.hpp"
#include "core/snowflake/result_set_reader.hpp"

#include "core/snowflake/snowflake_metadata.hpp"

#include <gtest/gtest.h>

namespace quav::core::snowflake {
namespace {

// What the tree gives for the same answer: the reader must never read anything else.
ResultRows tree_rows(std::string_view text) {
    const auto tree = base::json::Value::parse(text);
    std::vector<StatementRow> cells;
    if (tree.is_object() && tree.contains("data")) collect_result_rows(tree["data"], cells);
    ResultRows rows;
    for (const StatementRow& row : cells) rows.push_back(row);
    return rows;
}

TEST(SnowflakeResultSetReader, ReadsWhatTheTreeGives) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::vector<std::string> columns;
        std::size_t partitions;
        std::string handle;
    };
    const Case cases[] = {
        {"cells and rows of other kinds",
         R"({"resultSetMetaData":{"rowType":[{"name":"table_name"},{"name":3},"x",{"name":"Row_Count"}],
             "partitionInfo":[{},{},{}]},"statementHandle":"h-1",
             "data":[["ORDERS",null,"7"],["LINES",3,true,{"a":[1]},[""]],"not a row",[],["",""]]})",
         {"TABLE_NAME", "ROW_COUNT"}, 3, "h-1"},
        {"a member given twice counts once, the later",
         R"({"data":[["first"]],"statementHandle":"a","resultSetMetaData":{"rowType":[{"name":"A"}]},
             "resultSetMetaData":{"partitionInfo":[]},"statementHandle":7,"data":[["second"],["third"]]})",
         {}, 0, ""},
        {"a name given twice in one column", R"({"resultSetMetaData":{"rowType":[{"name":"a","name":"b"}]}})",
         {"B"}, 1, ""},
        // Past 64 bits the fast reader steps aside; the rows are read from the tree then.
        {"a number the fast reader leaves alone",
         R"({"data":[["x",18446744073709551616,"y"]],"resultSetMetaData":{"partitionInfo":{}}})", {}, 1, ""},
        {"an answer that is a list", R"([["x"]])", {}, 1, ""},
    };
    for (const Case& c : cases) {
        ResultRows rows{{"kept", std::nullopt}};
        const ResultSetHead head = read_result_set(c.text, rows);
        ResultRows expected{{"kept", std::nullopt}};
        for (const auto row : tree_rows(c.text)) expected.push_back(row.cells());
        EXPECT_TRUE(rows == expected) << c.name;
        EXPECT_EQ(head.columns, c.columns) << c.name;
        EXPECT_EQ(head.partitions, c.partitions) << c.name;
        EXPECT_EQ(head.handle, c.handle) << c.name;
    }
}

TEST(SnowflakeResultSetReader, CellsKeepTheirTextNullsAndEmptyTexts) {
    ResultRows rows;
    const auto head = read_result_set(
        R"({"statementStatusUrl":"/api/v2/statements/01?x=1","data":[["a\"b",null,"","\u00e9t\u00e9"],[],[null]]})",
        rows);
    EXPECT_EQ(head.status_url, "/api/v2/statements/01?x=1");
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].cells(), (StatementRow{"a\"b", std::nullopt, "", "\u00e9t\u00e9"}));
    EXPECT_TRUE(rows[1].empty());
    EXPECT_EQ(rows[2].cells(), (StatementRow{std::nullopt}));
    rows.pop_back();
    rows.push_back({"after"});
    EXPECT_EQ(rows[2][0], "after");
    EXPECT_EQ(rows[0][3], "\u00e9t\u00e9");
}

TEST(SnowflakeResultSetReader, TextThatIsNoJsonReadsAsNothing) {
    for (const std::string_view text :
         {"", "not json", R"({"data":[["a"]])", R"({"data":[["a"]]} trailing)", "{\"data\":[[\"\xff\"]]}"}) {
        ResultRows rows{{"kept"}};
        const ResultSetHead head = read_result_set(text, rows);
        EXPECT_TRUE(rows == ResultRows{{"kept"}}) << text;
        EXPECT_TRUE(head.columns.empty()) << text;
        EXPECT_EQ(head.partitions, 1U) << text;
        EXPECT_FALSE(head.status_url) << text;
    }
}

} // namespace
} // namespace quav::core::snowflake
