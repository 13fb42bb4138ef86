/*
 * Checks the gathering rules on small literals that mix fitting items with near misses, such as a
 * number where a string is expected or "Text" for "text". The expected lists show which functions
 * drop an unfit item and which keep an empty place for it.
 */
#include "base/json/full_value.hpp"
#include "core/connectors/list_collection.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

using base::json::Value;
using Texts = std::vector<std::string>;

// The parse result is dereferenced without a check, so each literal passed in must be valid JSON.
Value json(std::string_view text) { return *base::json::parse(text); }

TEST(CollectTexts, StringsNamesAndIds) {
    EXPECT_EQ(collect_json_strings(json(R"(["a",1,null,"",{}])")), (Texts{"a", ""}));
    EXPECT_TRUE(collect_json_strings(json(R"({"a":"b"})")).empty());
    EXPECT_TRUE(collect_json_strings(Value()).empty());
    EXPECT_EQ(collect_column_names(json(R"([{"name":"a"},{"name":2},{},{"name":"b"}])")), (Texts{"a", "b"}));
    // One listing serves both id readers: collect_string_ids keeps one of the five items,
    // collect_id_texts answers for all five. The object id comes back as compact JSON with its
    // keys in sorted order.
    const Value items = json(R"([{"id":"w1"},{"id":5},{},{"id":null},{"id":{"b":1,"a":2}}])");
    EXPECT_EQ(collect_string_ids(items), (Texts{"w1"}));
    EXPECT_EQ(collect_id_texts(items), (Texts{"w1", "5", "", "", R"({"a":2,"b":1})"}));
}

TEST(CollectEnabledItems, OnlyTheJsonTrue) {
    const Value items = json(R"([{"enabled":true,"n":1},{"enabled":"true"},{"enabled":1},{},{"enabled":true,"n":2}])");
    const auto kept = collect_enabled_items(items);
    ASSERT_EQ(kept.size(), 2u);
    // Comparing addresses proves that the list refers to the parsed items themselves, which equal
    // contents would not show.
    EXPECT_EQ(&kept[0].get(), &items[0]) << "references into the reply, not copies";
    EXPECT_EQ(kept[1].get().at("n"), 2);
}

TEST(CollectTextBlocks, TextTypeWithAStringTextOnly) {
    const Value blocks = json(R"([{"type":"thinking","text":"t"},{"type":"text"},{"type":"Text","text":"c"},
                                 {"type":"text","text":"a"},{"type":"tool_use"},{"type":"text","text":""}])");
    EXPECT_EQ(collect_text_blocks(blocks), (Texts{"a", ""}));
}

TEST(SplitQuotedPieces, EveryPieceKeptTrimmedThenUnquoted) {
    EXPECT_EQ(split_quoted_pieces(R"( "DB" . "Sch" ."Agent" )"), (Texts{"DB", "Sch", "Agent"}));
    EXPECT_EQ(split_quoted_pieces("a.b"), (Texts{"a", "b"}));
    // Two neighbouring full stops and a closing one each produce an empty piece.
    EXPECT_EQ(split_quoted_pieces("a..b."), (Texts{"a", "", "b", ""}));
    EXPECT_EQ(split_quoted_pieces(R"(" a ")"), (Texts{" a "})) << "blanks inside the quotes stay";
}

TEST(CollectNameFilter, TrimmedLowerCasedAndNonEmpty) {
    EXPECT_EQ(collect_name_filter("  Sales, ,Finance "), (Texts{"sales", "finance"}));
    EXPECT_TRUE(collect_name_filter("").empty());
    // Blanks and commas alone must give an empty list, because callers read that as no filter, not
    // as a filter on the empty name.
    EXPECT_TRUE(collect_name_filter(" , ,, ").empty());
}

TEST(CollectCellRows, AtMostTheLimitAndEveryCellAsText) {
    using Row = CellRow;
    const Value rows = json(R"([[1,null,"x"],"not a row",[true]])");
    // With a limit of 2 the text row takes the second place as an empty row, and [true] is never
    // reached.
    EXPECT_EQ(collect_cell_rows(rows, 2), (std::vector<Row>{{"1", std::nullopt, "x"}, {}}));
    EXPECT_EQ(collect_cell_rows(json(R"([[3.5,{"b":[1]}],[]])"), 10), (std::vector<Row>{{"3.5", R"({"b":[1]})"}, {}}));
    EXPECT_TRUE(collect_cell_rows(rows, 0).empty());
    EXPECT_TRUE(collect_cell_rows(json("{}"), 5).empty());
}

} // namespace
} // namespace quav::core::connectors
