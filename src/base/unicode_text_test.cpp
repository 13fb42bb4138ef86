// The character data behind name handling: case mappings that change a text's length, classes
// beyond ASCII, white space beyond the blank, and invalid bytes passed through untouched.
#include "base/unicode_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::base {
namespace {

TEST(UnicodeText, FullCaseMappings) {
    struct Case {
        std::string text, lower, upper;
    };
    const Case cases[] = {
        {"Customer ID", "customer id", "CUSTOMER ID"},
        {"ÉtéCamp", "étécamp", "ÉTÉCAMP"},
        {"İstanbul", "i\u0307stanbul", "İSTANBUL"}, // İ lowers to two characters
        {"Straße", "straße", "STRASSE"},            // ß uppers to two characters
        {"ǅemal", "ǆemal", "ǄEMAL"},                // a title-case letter
        {"ΣΟΦΙΑΣ", "σοφιασ", "ΣΟΦΙΑΣ"},             // no final-sigma context: each character alone
        {"ﬁx", "ﬁx", "FIX"},                        // ligature
        {"Ⅻ", "ⅻ", "Ⅻ"},                            // roman numeral letters
        {"𐐀𐐨", "𐐨𐐨", "𐐀𐐀"},                         // outside the basic plane
        {"日本", "日本", "日本"},
        {std::string("a\xFF"
                     "B\xC3",
                     4),
         std::string("a\xFF"
                     "b\xC3",
                     4),
         std::string("A\xFF"
                     "B\xC3",
                     4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_lower(c.text), c.lower);
        EXPECT_EQ(to_upper(c.text), c.upper);
        std::string appended = "Q";
        append_lower_text(appended, c.text);
        EXPECT_EQ(appended, "Q" + c.lower);
    }
    // An ASCII text takes a shorter way, which must lower every byte as the character mapping does.
    std::string every_ascii;
    for (int c = 0; c < 0x80; ++c) every_ascii.push_back(static_cast<char>(c));
    std::string mapped;
    for (const char c : every_ascii) append_lower(mapped, static_cast<char32_t>(c));
    EXPECT_EQ(to_lower(every_ascii), mapped);
    std::string appended = "Q";
    append_lower_text(appended, every_ascii);
    EXPECT_EQ(appended, "Q" + mapped);
    EXPECT_EQ(to_lower("Main.Sales_2024.ORDERS"), "main.sales_2024.orders");
}

TEST(UnicodeText, CharacterClasses) {
    struct Case {
        char32_t code;
        bool alphanumeric, upper, lower, white;
    };
    const Case cases[] = {
        {U'a', true, false, true, false},        {U'Z', true, true, false, false},
        {U'7', true, false, false, false},       {U'_', false, false, false, false},
        {U'-', false, false, false, false},      {U' ', false, false, false, true},
        {U'\t', false, false, false, true},      {U'É', true, true, false, false},
        {U'é', true, false, true, false},        {U'ǅ', true, false, false, false},
        {U'٣', true, false, false, false},       {U'½', true, false, false, false}, // digits and fractions
        {U'Ⅻ', true, true, false, false},        {U'ª', true, false, true, false},
        {U'\u0903', true, false, false, false},  // a combining vowel sign that is alphabetic
        {U'\u0301', false, false, false, false}, // a combining accent that is not
        {U'日', true, false, false, false},      {U'\u00A0', false, false, false, true},
        {U'\u3000', false, false, false, true},  {U'\u200B', false, false, false, false},
        {U'€', false, false, false, false},      {kInvalidByte, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.code));
        EXPECT_EQ(is_alphanumeric(c.code), c.alphanumeric);
        EXPECT_EQ(is_uppercase(c.code), c.upper);
        EXPECT_EQ(is_lowercase(c.code), c.lower);
        EXPECT_EQ(is_white_space(c.code), c.white);
    }
}

TEST(UnicodeText, DecodesAndEncodesEveryScalarValue) {
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        std::string text;
        append_utf8(text, code);
        const DecodedChar c = decode_char(text, 0);
        ASSERT_EQ(c.code, code);
        ASSERT_EQ(c.length, text.size());
    }
}

TEST(UnicodeText, RefusesMalformedSequencesOneByteAtATime) {
    const std::string cases[] = {
        "\x80",
        "\xC0\xAF" /* overlong */,
        "\xED\xA0\x80" /* surrogate */,
        "\xF4\x90\x80\x80" /* past U+10FFFF */,
        "\xE2\x82" /* cut short */,
        "\xF8\x88\x80\x80\x80",
    };
    for (const std::string& text : cases) {
        const DecodedChar c = decode_char(text, 0);
        EXPECT_EQ(c.code, kInvalidByte);
        EXPECT_EQ(c.length, 1u);
    }
}

TEST(UnicodeText, TrimsUnicodeWhiteSpaceAndCountsCharacters) {
    EXPECT_EQ(trim_white_space("\u00A0\u3000 dim_ \t\n"), "dim_");
    EXPECT_EQ(trim_white_space("\u200Bx\u200B"), "\u200Bx\u200B");
    EXPECT_EQ(trim_white_space(" \u2003 "), "");
    EXPECT_EQ(trim_white_space("a b"), "a b");
    EXPECT_EQ(trim_white_space("x\xA0"), "x\xA0"); // a lone byte is no white space
    // One end plain ASCII, the other white space, ASCII or not: the plain end does not stand for both.
    EXPECT_EQ(trim_white_space("x\u00A0"), "x");
    EXPECT_EQ(trim_white_space("\u3000x"), "x");
    EXPECT_EQ(trim_white_space("x\v"), "x");
    EXPECT_EQ(trim_white_space("\fx"), "x");
    EXPECT_EQ(trim_white_space("x"), "x");
    EXPECT_EQ(char_count("customer"), 8u);
    EXPECT_EQ(char_count("Été😀"), 4u);
    EXPECT_EQ(char_count("\xFF\xFE"), 2u);
    EXPECT_EQ(ascii_lower("ÉTÉ Orders"), "ÉtÉ orders"); // only A to Z change
}

TEST(UnicodeText, ComparesIgnoringAsciiCaseOnly) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // Pairs that differ only in the 0x20 bit but are not two cases of one letter must stay apart.
    const Case cases[] = {
        {"", "", true},
        {"Customer_ID", "customer_id", true},
        {"AZaz09", "azAZ09", true},
        {"id", "ids", false},
        {"@", "`", false},
        {"[", "{", false},
        {"^", "~", false},
        {"\x10", "\x30", false},
        {"ÉTÉ", "été", false}, // the second bytes of É and é differ in that bit too
        {"ÉTÉ", "ÉtÉ", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ascii_equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(ascii_equal_ignoring_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

} // namespace
} // namespace quav::base
