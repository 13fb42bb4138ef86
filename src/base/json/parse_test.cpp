/*
 * Checks the parser from outside, through parse alone: a text goes in, and either the resulting
 * value or the exact refusal comes back. Accepted texts may be answered by the quick indexed read,
 * while each refusal asserted here is worded by the second, character-wise read, so both routes
 * are exercised. The tests share no state and can run in any order.
 */
#include "base/json/parse.hpp"

#include "base/json/writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace quav::base::json {
namespace {

TEST(Parse, KeysInByteOrderLaterDuplicateWins) {
    // The second "a" replaces the first, so 4 survives and 2 is gone. Upper-case B (0x42) sorts
    // before a (0x61), which puts it first in the written text.
    auto value = parse(R"({"b":1,"a":2,"B":3,"a":4})");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(to_text(*value), R"({"B":3,"a":4,"b":1})");
}

TEST(Parse, NumbersSortedIntoTheirKinds) {
    // The last two numbers lie one step outside the integer ranges: 2^64 is one above the largest
    // u64, and -2^63 - 1 is one below the smallest i64.
    auto value = parse("[7, -7, 7.0, 1e2, 18446744073709551616, -9223372036854775809]");
    ASSERT_TRUE(value.has_value());
    const auto& a = *value;
    EXPECT_TRUE(a[0].is_number_unsigned());
    // is_number_integer is also true for unsigned values, so the second half is what proves that
    // -7 was stored as signed.
    EXPECT_TRUE(a[1].is_number_integer() && !a[1].is_number_unsigned());
    EXPECT_TRUE(a[2].is_number_float());
    EXPECT_TRUE(a[3].is_number_float());
    EXPECT_TRUE(a[4].is_number_float()); // beyond u64: the nearest float
    EXPECT_TRUE(a[5].is_number_float());
}

TEST(Parse, RefusalsNameTheProblemAndThePlace) {
    struct Case {
        std::string text;
        const char* error;
    };
    // Columns count from 1 and start again after a newline; 0 appears only where nothing was read.
    // At the end of input the column is that of the last character: "[1,2" gives 4. Texts holding
    // a NUL pass their length explicitly, since a plain literal would be cut at the NUL and the
    // case would test something else.
    const Case cases[] = {
        {"{} x", "trailing characters at line 1 column 4"},
        {"{}\n{}", "trailing characters at line 2 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 10"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        {R"(["abc)", "EOF while parsing a string at line 1 column 5"},
        {R"(["\x"])", "invalid escape at line 1 column 4"},
        {R"(["\uD800"])", "lone leading surrogate in hex escape at line 1 column 9"},
        {"[tru]", "expected ident at line 1 column 5"},
        {"[@]", "expected value at line 1 column 2"},
        {"[1.]", "invalid number at line 1 column 4"},
        {"[-]", "invalid number at line 1 column 3"},
        {"[1e400]", "number out of range at line 1 column 6"},
        {"]", "expected value at line 1 column 1"},
        {std::string("[1]\0garbage", 11), "trailing characters at line 1 column 4"},
        {std::string("[1,\0 2]", 7), "expected value at line 1 column 4"},
        {std::string("123\0", 4), "trailing characters at line 1 column 4"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"[\"a\x01\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
    };
    for (const Case& c : cases) {
        auto value = parse(c.text);
        ASSERT_FALSE(value.has_value()) << c.text;
        EXPECT_EQ(value.error().text(), c.error) << c.text;
    }
}

TEST(Parse, NestingStopsAtTheLimit) {
    // One level below kMaxDepth (128) is the deepest nesting accepted.
    const std::string deepest_allowed = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(parse(deepest_allowed).has_value());
    const std::string too_deep = std::string(128, '[') + std::string(128, ']');
    auto refused = parse(too_deep);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "recursion limit exceeded");
    // These 200 objects are never closed, so the limit has to be reported on the way in, before
    // the end of the text can be.
    const std::string objects = [] {
        std::string text;
        for (int i = 0; i < 200; ++i) text += R"({"a":)";
        return text;
    }();
    EXPECT_EQ(parse(objects).error().message, "recursion limit exceeded");
}

TEST(Parse, StringsDecodeEscapesAndKeepUtf8) {
    // The raw string hands the escapes to the parser undecoded. The pair d83d, de00 must join into
    // one code point of four UTF-8 bytes, and the unescaped é must come through as its own two
    // bytes.
    auto value = parse(R"(["\u00e9\n\"\\\/", "\ud83d\ude00", "é"])");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ((*value)[0].get<std::string>(), "\xC3\xA9\n\"\\/");
    EXPECT_EQ((*value)[1].get<std::string>(), "\xF0\x9F\x98\x80");
    EXPECT_EQ((*value)[2].get<std::string>(), "\xC3\xA9");
}

} // namespace
} // namespace quav::base::json
