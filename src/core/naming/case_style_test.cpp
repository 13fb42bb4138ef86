/*
 * Checks the case-style functions through tables of inputs and expected results. Setting texts go
 * through the parser, names through the word splitter and the rewriter, and single words through
 * the capitalizer. The rewriting rows rest on the splitting rules, so a changed word boundary can
 * fail both tables. Failed expectations do not end a test, so the remaining rows still run.
 */
#include "core/naming/case_style.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::naming {
namespace {

TEST(CaseStyle, ParsesTheAcceptedSpellingsAndNothingElse) {
    struct Case {
        std::string text;
        CaseStyle style;
    };
    // Blanks and hyphens become underscores before matching, so "Title Case" is matched as
    // title_case and accepted, while "Pascal Case" becomes pascal_case, which is no accepted
    // spelling. Trimming takes Unicode blanks such as U+00A0 at the ends, but a tab inside the
    // text is not turned into an underscore.
    const Case cases[] = {
        {"snake", CaseStyle::snake},
        {"snake_case", CaseStyle::snake},
        {"Snake Case", CaseStyle::snake},
        {"snake-case", CaseStyle::snake},
        {"  SNAKE  ", CaseStyle::snake},
        {"\u00A0snake\u3000", CaseStyle::snake},
        {"upper", CaseStyle::upper_snake},
        {"upper_snake", CaseStyle::upper_snake},
        {"screaming-snake", CaseStyle::upper_snake},
        {"pascal", CaseStyle::pascal},
        {"PascalCase", CaseStyle::pascal},
        {"camel", CaseStyle::camel},
        {"camelcase", CaseStyle::camel},
        {"title", CaseStyle::title},
        {"Title Case", CaseStyle::title},
        {"Pascal Case", CaseStyle::keep},
        {"camel-case", CaseStyle::keep},
        {"", CaseStyle::keep},
        {"keep", CaseStyle::keep},
        {"kebab", CaseStyle::keep},
        {"snake\tcase", CaseStyle::keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_case_style(c.text), c.style);
    }
}

TEST(CaseStyle, SplitsNamesIntoLowerCaseWords) {
    struct Case {
        std::string name;
        std::vector<std::string> words;
    };
    // SQLServer2Go shows two boundaries in one name: the S before "erver" ends the acronym, and
    // the G after 2 starts a word, giving sql, server2, go. A digit after a letter starts none, so
    // address2 stays whole. İ lowers to i plus a combining dot, which must not split the word.
    const Case cases[] = {
        {"XMLParserConfig", {"xml", "parser", "config"}},
        {"SQLServer2Go", {"sql", "server2", "go"}},
        {"order-date", {"order", "date"}},
        {"orderDate", {"order", "date"}},
        {"ÉtéCamp", {"été", "camp"}},
        {"v2Name", {"v2", "name"}},
        {"customerID", {"customer", "id"}},
        {"address2", {"address2"}},
        {"2fa", {"2fa"}},
        {"Customer Order.Id", {"customer", "order", "id"}},
        {"__", {}},
        {"", {}},
        {"İd", {"i\u0307d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_words(c.name), c.words);
    }
}

TEST(CaseStyle, RewritesNamesInEachStyle) {
    struct Case {
        std::string name;
        CaseStyle style;
        std::string result;
    };
    // The value 9 names no style and must act as keep. "__" has no words, so it comes back as
    // written instead of empty. Upper-casing can lengthen a name: each ß that is upper-cased
    // becomes SS.
    const Case cases[] = {
        {"customerID", CaseStyle::snake, "customer_id"},
        {"customerID", CaseStyle::upper_snake, "CUSTOMER_ID"},
        {"customerID", CaseStyle::pascal, "CustomerId"},
        {"customerID", CaseStyle::camel, "customerId"},
        {"customerID", CaseStyle::title, "Customer Id"},
        {"customerID", CaseStyle::keep, "customerID"},
        {"customerID", static_cast<CaseStyle>(9), "customerID"},
        {"XMLParserConfig", CaseStyle::snake, "xml_parser_config"},
        {"2fa", CaseStyle::pascal, "2fa"},
        {"__", CaseStyle::snake, "__"},
        {"__", CaseStyle::title, "__"},
        {"straße nummer", CaseStyle::upper_snake, "STRASSE_NUMMER"},
        {"straße", CaseStyle::pascal, "Straße"},
        {"ßtraße", CaseStyle::title, "SStraße"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply_case_style(c.name, c.style), c.result);
    }
}

TEST(CaseStyle, CapitalizesTheFirstCharacterOnly) {
    EXPECT_EQ(capitalize_word("order"), "Order");
    EXPECT_EQ(capitalize_word("éTÉ"), "ÉTÉ");
    EXPECT_EQ(capitalize_word("ßa"), "SSa");
    EXPECT_EQ(capitalize_word(""), "");
    EXPECT_EQ(capitalize_word("1st"), "1st");
}

TEST(CaseStyle, LabelsEachStyle) {
    EXPECT_EQ(case_style_label(CaseStyle::keep), "any case");
    EXPECT_EQ(case_style_label(CaseStyle::snake), "snake_case");
    EXPECT_EQ(case_style_label(CaseStyle::upper_snake), "UPPER_SNAKE");
    EXPECT_EQ(case_style_label(CaseStyle::pascal), "PascalCase");
    EXPECT_EQ(case_style_label(CaseStyle::camel), "camelCase");
    EXPECT_EQ(case_style_label(CaseStyle::title), "Title Case");
}

} // namespace
} // namespace quav::core::naming
