#include "base/json/writer.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace quav::base::json {
namespace {

TEST(FloatForm, PlainBetweenTheBoundsExponentOutside) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {200.0, "200.0"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {0.00001, "0.00001"},
        {0.0000099999, "9.9999e-6"},
        {1000000000000000.0, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1e21, "1e+21"},
        {2.5e-6, "2.5e-6"},
        {-2.5e-6, "-2.5e-6"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-1.5, "-1.5"},
        {123456.789, "123456.789"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) {
        std::string out;
        append_float(out, c.value);
        EXPECT_EQ(out, c.text) << "value " << c.value;
    }
}

TEST(FloatForm, MillionRandomDoublesReadBackBitIdentical) {
    std::mt19937_64 random(20261216);
    std::string text;
    for (int i = 0; i < 1'000'000; ++i) {
        double value;
        do {
            value = std::bit_cast<double>(random());
        } while (!std::isfinite(value));
        text.clear();
        append_float(text, value);
        auto back = parse(text);
        ASSERT_TRUE(back.has_value()) << text << ": " << back.error().text();
        ASSERT_TRUE(back->is_number_float()) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), std::bit_cast<std::uint64_t>(value)) << text;
    }
}

TEST(StringForm, EscapesOnlyWhatJsonRequires) {
    struct Case {
        std::string text;
        const char* written;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"line\nbreak\ttab \"quoted\" back\\slash", R"("line\nbreak\ttab \"quoted\" back\\slash")"},
        {"\b\f\r", R"("\b\f\r")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"/solidus/", R"("/solidus/")"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\x7f", "\"\x7f\""},
    };
    for (const Case& c : cases) {
        std::string out;
        append_string(out, c.text);
        EXPECT_EQ(out, c.written);
    }
}

TEST(StringForm, InvalidUtf8NeverReachesTheOutput) {
    const std::string inputs[] = {
        "\xff",             // never valid
        "a\xC3",            // truncated two-byte sequence
        "\xC0\xAF",         // overlong slash
        "\xED\xA0\x80",     // a surrogate encoded directly
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xE2\x82",         // truncated three-byte sequence
    };
    for (const std::string& input : inputs) {
        std::string out;
        append_string(out, input);
        auto back = parse(out);
        ASSERT_TRUE(back.has_value()) << "wrote text the reader refuses for input of " << input.size() << " bytes";
        EXPECT_NE(back->get<std::string>().find("\xEF\xBF\xBD"), std::string::npos);
    }
}

TEST(Layout, PrettyAndCompact) {
    auto value = parse(R"({"b":[1,2.5,{}],"a":{"x":[]},"c":"é","d":null,"e":true})");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(to_text(*value, Layout::compact), R"({"a":{"x":[]},"b":[1,2.5,{}],"c":"é","d":null,"e":true})");
    EXPECT_EQ(to_text(*value, Layout::pretty), "{\n"
                                               "  \"a\": {\n"
                                               "    \"x\": []\n"
                                               "  },\n"
                                               "  \"b\": [\n"
                                               "    1,\n"
                                               "    2.5,\n"
                                               "    {}\n"
                                               "  ],\n"
                                               "  \"c\": \"é\",\n"
                                               "  \"d\": null,\n"
                                               "  \"e\": true\n"
                                               "}");
    EXPECT_EQ(to_text(Value::array(), Layout::pretty), "[]");
    EXPECT_EQ(to_text(Value::object(), Layout::pretty), "{}");
}

TEST(Layout, IntegersKeepTheirKind) {
    auto value = parse("[18446744073709551615,-9223372036854775808,0,-0,1.0]");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(to_text(*value), "[18446744073709551615,-9223372036854775808,0,0,1.0]");
}

} // namespace
} // namespace quav::base::json
