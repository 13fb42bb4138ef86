/*
 * Table-driven checks of the list readers and the list appender in property_lists.hpp. Each row
 * holds an input text and its exact expected result, so a change in splitting or trimming shows up
 * as a named row.
 */
#include "core/model/property_lists.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quav::core::model {
namespace {

using Pairs = std::vector<ColumnPair>;
using Pieces = std::vector<std::string_view>;

TEST(ColumnPairs, EachTrimReadsTheSameTable) {
    const struct {
        std::string_view text;
        Pairs raw;
        Pairs item_trimmed;
        Pairs sides_trimmed;
    } cases[] = {
        {"", {}, {}, {}},
        {"a>b,c>d", {{"a", "b"}, {"c", "d"}}, {{"a", "b"}, {"c", "d"}}, {{"a", "b"}, {"c", "d"}}},
        {"a>b>c", {{"a", "b>c"}}, {{"a", "b>c"}}, {{"a", "b>c"}}},
        {"a,b>c", {{"b", "c"}}, {{"b", "c"}}, {{"b", "c"}}},
        {"orders.id>customer_id,,x",
         {{"orders.id", "customer_id"}},
         {{"orders.id", "customer_id"}},
         {{"orders.id", "customer_id"}}},
        {" a > b ", {{" a ", " b "}}, {{"a ", " b"}}, {{"a", "b"}}},
        {"a>b, c>d", {{"a", "b"}, {" c", "d"}}, {{"a", "b"}, {"c", "d"}}, {{"a", "b"}, {"c", "d"}}},
        {"a>", {{"a", ""}}, {{"a", ""}}, {{"a", ""}}},
        {">", {{"", ""}}, {{"", ""}}, {{"", ""}}},
        {"\u00a0a\u2003>b", {{"\u00a0a\u2003", "b"}}, {{"a\u2003", "b"}}, {{"a", "b"}}},
        {",,,", {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(column_pairs(c.text, PairTrim::none), c.raw) << c.text;
        EXPECT_EQ(column_pairs(c.text, PairTrim::item), c.item_trimmed) << c.text;
        EXPECT_EQ(column_pairs(c.text, PairTrim::sides), c.sides_trimmed) << c.text;
    }
}

TEST(ColumnPairs, AVisitCanStopEarly) {
    int seen = 0;
    // The visitor returns 1 < 2, true, for a>b and 2 < 2, false, for c>d, so e>f is not visited
    // and seen stays at 2.
    for_each_column_pair("a>b,c>d,e>f", PairTrim::none, [&](const ColumnPair&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
}

TEST(CommaList, TrimsAndDropsEmptyPieces) {
    const struct {
        std::string_view text;
        Pieces pieces;
    } cases[] = {
        {"", {}}, {" , ,", {}}, {"a", {"a"}}, {" a ,b,, c ,a", {"a", "b", "c", "a"}}, {"\ta\u3000", {"a"}},
    };
    // U+3000 in the last row is a three-byte UTF-8 blank, so a trim that knew only ASCII spaces
    // would fail there.
    for (const auto& c : cases) EXPECT_EQ(comma_list(c.text), c.pieces) << c.text;
}

TEST(AddToListProperty, AppendsOnlyWhatTheListDoesNotHoldAsWritten) {
    const struct {
        const char* start; // null: the key is absent
        std::string_view value;
        std::string_view result;
    } cases[] = {
        {nullptr, "a", "a"},   {"", "a", "a"},          {"a", "b", "a,b"},     {"a,b", "b", "a,b"},
        {"a,b", "a", "a,b"},   {"a, b", "b", "a, b,b"}, {"a,B", "b", "a,B,b"}, {"a,,c", "", "a,,c"},
        {"x>y", "x>y", "x>y"}, {"x>y", "x", "x>y,x"},
    };
    // Whole items are compared as written: "a, b" holds " b", so adding "b" gives "a, b,b", while
    // "a,,c" already holds an empty item and adding "" changes nothing. The "other" entry shows
    // that neighbouring properties are left alone.
    for (const auto& c : cases) {
        base::json::TextMap properties{{"other", "kept"}};
        if (c.start) properties.emplace("list", c.start);
        add_to_list_property(properties, "list", c.value);
        EXPECT_EQ(properties.at("list"), c.result) << (c.start ? c.start : "<absent>") << " + " << c.value;
        EXPECT_EQ(properties.at("other"), "kept");
    }
}

} // namespace
} // namespace quav::core::model
