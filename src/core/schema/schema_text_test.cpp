/*
 * Checks the schema text routines with literal inputs and exact expected results, blanks included,
 * so a change in trimming shows up as surely as a change in splitting. The cases lean on the
 * edges: empty parts, stray or unclosed brackets, and comment marks inside quotes. No test shares
 * state with another, so they can run in any order.
 */
#include "core/schema/schema_text.hpp"

#include <gtest/gtest.h>

namespace quav::core::schema {
namespace {

TEST(SchemaText, CleanIdentStripsQuotesAndBracketsButKeepsInnerApostrophes) {
    // Brackets go wherever they stand, so "int[]" loses its array mark: the routine suits names,
    // not types.
    const std::pair<const char*, const char*> cases[] = {
        {R"("Order Id")", "Order Id"}, {"[dbo].[Orders]", "dbo.Orders"}, {"`sales`.`orders`", "sales.orders"},
        {"'abc'", "abc"},              {"O'Brien", "O'Brien"},           {"int[]", "int"},
        {R"( "" )", ""},
    };
    for (const auto& [text, cleaned] : cases) EXPECT_EQ(clean_ident(text), cleaned) << text;
}

TEST(SchemaText, QualifiedNamesNameListsAndColumnReferencesSplit) {
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(split_qualified_name("db.sales.orders"), Pair("sales", "orders"));
    EXPECT_EQ(split_qualified_name(R"("sales"."orders")"), Pair("sales", "orders"));
    EXPECT_EQ(split_qualified_name("orders"), Pair("", "orders"));
    // The empty middle part is skipped rather than taken as the schema.
    EXPECT_EQ(split_qualified_name("sales..orders"), Pair("sales", "orders"));
    EXPECT_EQ(split_qualified_name(""), Pair("", ""));
    using List = std::vector<std::string>;
    EXPECT_EQ(parse_name_list(R"((a, "b"))"), List({"a", "b"}));
    EXPECT_EQ(parse_name_list("((a))"), List({"a"}));
    EXPECT_EQ(parse_name_list("()"), List());
    EXPECT_EQ(parse_name_list("a,,b"), List({"a", "b"}));
    EXPECT_EQ(split_column_ref("sales.orders.id"), Pair("sales.orders", "id"));
    EXPECT_EQ(split_column_ref("orders"), Pair("orders", ""));
    // A trailing dot reads the same as no dot, so an empty column does not tell the two apart.
    EXPECT_EQ(split_column_ref("orders."), Pair("orders", ""));
}

TEST(SchemaText, SplitTopLevelKeepsQuotesAndBracketsWhole) {
    using List = std::vector<std::string>;
    EXPECT_EQ(split_top_level("pk, note: 'a, b', default: now()", ','), List({"pk", " note: 'a, b'", " default: now()"}));
    EXPECT_EQ(split_top_level("a,,b", ','), List({"a", "", "b"}));
    // A blank last piece is dropped, while the empty piece between two commas above is kept.
    EXPECT_EQ(split_top_level("a, ", ','), List({"a"}));
    EXPECT_EQ(split_top_level("", ','), List());
    EXPECT_EQ(split_top_level("decimal(10,2), x", ','), List({"decimal(10,2)", " x"}));
    // The unmatched ")" puts the level at -1, so the first comma does not split; "(" brings it
    // back to 0 and the comma after b does.
    EXPECT_EQ(split_top_level("a), (b, c", ','), List({"a), (b", " c"}));
    // Generic types nest only where asked: a comparison stays a comparison elsewhere.
    EXPECT_EQ(split_top_level("m MAP<STRING, INT>, s STRUCT<a: INT, b: ARRAY<INT>>", ',', AngleBrackets::nest),
              List({"m MAP<STRING, INT>", " s STRUCT<a: INT, b: ARRAY<INT>>"}));
    EXPECT_EQ(split_top_level("a < b, c", ',', AngleBrackets::nest), List({"a < b", " c"}));
}

TEST(SchemaText, BracketBodyFindsTheMatchingCloser) {
    // The body is a view into the text passed in, so that text must outlive it; a literal does.
    auto body = bracket_body("t (a int, b varchar(5)) x", 2);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->body, "a int, b varchar(5)");
    // The outer closer is at offset 22, and the end is one past it.
    EXPECT_EQ(body->end, 23u);
    body = bracket_body("{ note: '}' }", 0);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->body, " note: '}' ");
    EXPECT_EQ(body->end, 13u);
    EXPECT_FALSE(bracket_body("( a", 0));
    EXPECT_FALSE(bracket_body("abc", 1));
    // With double quotes as the quote, an apostrophe is text.
    body = bracket_body("{ customer's \"}\" }", 0, '"');
    ASSERT_TRUE(body);
    EXPECT_EQ(body->end, 18u);
}

TEST(SchemaText, SqlCommentsGoOnlyOutsideQuotedTexts) {
    // The blank before the block comment and the one put in its place make two.
    EXPECT_EQ(strip_sql_comments("a /* x */b -- y\nc"), "a  b \nc");
    // A line break inside a block comment goes with it, so later lines move up.
    EXPECT_EQ(strip_sql_comments("a /* x\ny */b"), "a  b");
    const std::pair<const char*, const char*> kept[] = {
        {"x DEFAULT '--not a comment'", "x DEFAULT '--not a comment'"},
        {"x COMMENT 'a /* b */ c'", "x COMMENT 'a /* b */ c'"},
        {R"("col--name" int)", R"("col--name" int)"},
        {"$$ -- body $$", "$$ -- body $$"},
        {"'it''s' -- gone", "'it''s' "},
    };
    for (const auto& [text, stripped] : kept) EXPECT_EQ(strip_sql_comments(text), stripped) << text;
}

TEST(SchemaText, NewColumnCleansTheNameAndTrimsTheType) {
    const auto column = new_column(R"("Order Id")", "  varchar(20) ");
    EXPECT_EQ(column.name, "Order Id");
    EXPECT_EQ(column.data_type, "varchar(20)");
    EXPECT_TRUE(column.nullable);
    EXPECT_TRUE(column.key.empty());
}

} // namespace
} // namespace quav::core::schema
