/*
 * Checks the splitting of pasted text by comparing whole blocks, header and rows together, against
 * what is expected. One table of cases runs from blank text through delimited sets to the JSON
 * forms, and a separate test pins down that JSON cells are left as they are.
 */
#include "core/warehouses/result_blocks.hpp"

#include <gtest/gtest.h>

namespace quav::core::warehouses {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct BlocksCase {
    const char* what;
    std::string text;
    std::vector<ResultBlock> blocks;
};

TEST(ReadResultBlocks, SplitsDelimitedAndJsonResultSets) {
    // In the case of two sets, both byte order marks and the leading line feeds vanish, and the
    // run of empty, space-only and tab-only lines makes one break, not three. In the case of tabs
    // after commas, the second header holds a tab, so "3,4" stays one cell although the first
    // block split at commas.
    const std::vector<BlocksCase> cases{
        {"blank text", " \n\t\n", {}},
        {"two CSV sets and several blank lines",
         "\xEF\xBB\xBF\xEF\xBB\xBF\n\na,b\n1,2\n\n  \n\t\nc\n3\n",
         {{{"A", "B"}, Rows{{"1", "2"}}}, {{"C"}, Rows{{"3"}}}}},
        {"tabs after commas", "a,b\n1,2\n\n\nx\ty\n3,4\t5\n",
         {{{"A", "B"}, Rows{{"1", "2"}}}, {{"X", "Y"}, Rows{{"3,4", "5"}}}}},
        {"semicolons outnumber commas", "a;b,c;d\n1;2,3;4\n", {{{"A", "B,C", "D"}, Rows{{"1", "2,3", "4"}}}}},
        {"commas win a tie", "a,b;c\n1,2;3\n", {{{"A", "B;C"}, Rows{{"1", "2;3"}}}}},
        {"quotes keep delimiters, line feeds and doubled quotes", "a,b\r\n\"x,\ny\",  \"say \"\"hi\"\"\"\r\n",
         {{{"A", "B"}, Rows{{"x,\ny", "say \"hi\""}}}}},
        {"null in any case is empty, NULLABLE stays", "a,b,c,d\nNULL,null, Null ,NULLABLE\n",
         {{{"A", "B", "C", "D"}, Rows{{"", "", "", "NULLABLE"}}}}},
        {"header names normalised", "\"Data Type\",ordinal-position, table schema \nx,1,s\n",
         {{{"DATA_TYPE", "ORDINAL_POSITION", "TABLE_SCHEMA"}, Rows{{"x", "1", "s"}}}}},
        {"a line of two quotes is a row, not a blank line", "a\n\"\"\nb\n", {{{"A"}, Rows{{""}, {"b"}}}}},
        {"JSON array: sorted keys, later keys appended", R"([{"b":1,"a":"x"},{"c":null,"a":[1,2]}])",
         {{{"A", "B", "C"}, Rows{{"x", "1", ""}, {"[1,2]", "", ""}}}}},
        {"JSON object members in key order", R"({"tables":[{"t":"a"}],"columns":[{"c":"b"}],"n":3})",
         {{{"C"}, Rows{{"b"}}}, {{"T"}, Rows{{"a"}}}}},
        {"JSON array without objects", "[1, 2, 3]", {}},
        {"JSON lines", "{\"a\": 1}\n{\"b\": true}\nnot json\n",
         {{{"A", "B"}, Rows{{"1", ""}, {"", "true"}}}}},
        {"bracket text that is not JSON is delimited", "[a],b\n1,2\n", {{{"[A]", "B"}, Rows{{"1", "2"}}}}},
    };
    // The label is printed on a mismatch, and the loop goes on to the remaining cases.
    for (const auto& c : cases) EXPECT_EQ(read_result_blocks(c.text), c.blocks) << c.what;
}

// The same " null " in delimited text would come out empty. In JSON a real null already says that
// a value is absent, so a string is kept with its blanks.
TEST(ReadResultBlocks, JsonCellsAreNeitherTrimmedNorCleared) {
    const auto blocks = read_result_blocks(R"([{"a":" null "}])");
    ASSERT_EQ(blocks.size(), 1U);
    EXPECT_EQ(blocks[0].rows, Rows{{" null "}});
}

} // namespace
} // namespace quav::core::warehouses
