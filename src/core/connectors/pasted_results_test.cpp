/*
 * Checks the readers of pasted results and the name helpers against literal input. The two readers
 * that keep a position are called until they return nothing, which also covers skipped blocks and
 * blank lines. The name tests compare whole lists, so empty parts that must be kept are visible.
 */
#include "core/connectors/pasted_results.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

using Texts = std::vector<std::string>;

TEST(ResultBlocks, HeaderNormalisedRowsCleanedEmptyBlocksSkipped) {
    // An empty block comes first, then one whose second row is shorter than its header, then one
    // with a header alone.
    const std::vector<ResultBlock> blocks{
        {},
        {{" \"table name\" ", "order-id", "stra\u00dfe"}, {" a ", "NULL", "Null"}, {"null "}},
        {{"only"}},
    };
    std::size_t at = 0;
    const auto first = result_block_table(blocks, at);
    ASSERT_TRUE(first);
    // Upper-casing follows Unicode and may lengthen the text: the sharp s becomes SS.
    EXPECT_EQ(first->header, (Texts{"TABLE_NAME", "ORDER_ID", "STRASSE"}));
    EXPECT_EQ(first->rows, (std::vector<CellTexts>{{"a", "", ""}, {""}}));
    const auto second = result_block_table(blocks, at);
    ASSERT_TRUE(second);
    // A block with only a header still gives a table, one without rows.
    EXPECT_EQ(*second, (ResultTable{{"ONLY"}, {}}));
    EXPECT_EQ(result_block_table(blocks, at), std::nullopt);
    // Asking again after the end must give the same answer, as the position stays at the end.
    EXPECT_EQ(result_block_table(blocks, at), std::nullopt);
}

// Collects the fields of each line that is not blank, carrying the position from call to call.
std::vector<PastedFields> lines(std::string_view text, char delimiter) {
    std::vector<PastedFields> out;
    std::size_t at = 0;
    while (auto fields = split_result_line(text, at, delimiter)) out.push_back(std::move(*fields));
    return out;
}

TEST(PastedLines, QuotesDelimitersAndNull) {
    struct Case {
        std::string_view text;
        std::vector<PastedFields> fields;
    };
    // The entry with blank lines mixes line feeds, carriage returns and a tab: only a and b
    // remain. Empty text gives no line at all, while a lone comma gives one line of two empty
    // fields.
    const std::vector<Case> cases{
        {R"(a,"b,c",d)", {{"a", "b,c", "d"}}},
        {R"("say ""hi""",x)", {{R"(say "hi")", "x"}}},
        {R"(ab"c,d"e,f)", {{"abc,de", "f"}}},
        {"a,b,", {{"a", "b", ""}}},
        {R"(  "x" , y )", {{"x", "y"}}},
        {"NULL,null,Null", {{std::nullopt, "null", "Null"}}},
        {"\n  \r\na\r\n\t\nb", {{"a"}, {"b"}}},
        {R"("unclosed,a)", {{"unclosed,a"}}},
        {"", {}},
        {",", {{"", ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines(c.text, ','), c.fields) << c.text;
    // With the tab as delimiter a comma is ordinary text, and a quoted tab does not split.
    EXPECT_EQ(lines("a\tb,c\t\"d\te\"", '\t'), (std::vector<PastedFields>{{"a", "b,c", "d\te"}}));
}

TEST(TaskPredecessors, QualifiedByTheTasksDatabaseAndSchema) {
    // One, two and three parts in one list: T_B gains database and schema, S2.T_C only the
    // database, and the full name stays as it is.
    EXPECT_EQ(qualify_task_predecessors(R"( [ "DB1.S1.T_A", "T_B" , "S2.T_C" ] )", "DB1", "S1"),
              (Texts{"DB1.S1.T_A", "DB1.S1.T_B", "DB1.S2.T_C"}));
    EXPECT_TRUE(qualify_task_predecessors("[]", "D", "S").empty());
    EXPECT_TRUE(qualify_task_predecessors("", "D", "S").empty());
    // Four parts pass through without their quotes, and the empty items after the last commas give
    // no name.
    EXPECT_EQ(qualify_task_predecessors(R"("a"."b"."c".d, x..y, ,)", "D", "S"), (Texts{"a.b.c.d", "x..y"}));
}

TEST(WarehouseNames, PartsUnquotedAndLowerCased) {
    EXPECT_EQ(warehouse_name_parts(R"([Sales].`dbo`."Orders")"), (Texts{"sales", "dbo", "orders"}));
    // Leading, doubled and trailing dots each leave an empty part, five in all.
    EXPECT_EQ(warehouse_name_parts(".a..B."), (Texts{"", "a", "", "b", ""}));
    EXPECT_EQ(warehouse_name_parts(""), (Texts{""}));
}

TEST(WorkItemLabels, HyphensAndUnderscoresReadAsBlanks) {
    EXPECT_EQ(label_words("Data-Platform_Team"), "data platform team");
    EXPECT_EQ(work_item_label_set({"Data-Platform", "data_platform", "ETL"}),
              (std::set<std::string, std::less<>>{"data platform", "etl"}));
}

} // namespace
} // namespace quav::core::connectors
