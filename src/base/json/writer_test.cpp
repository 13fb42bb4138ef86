#include "base/json/writer.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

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
        {320.0, "320.0"},
        {-42.0, "-42.0"},
        {999999999999999.0, "999999999999999.0"},
        {4503599627370497.0, "4503599627370497.0"},
        {1e15, "1000000000000000.0"},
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

// The escaper as JSON asks for it, one byte at a time, to hold the fast one against.
std::string escaped_byte_by_byte(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            std::size_t length = 0;
            const std::string_view rest = text.substr(i);
            const auto byte = [&](std::size_t k) { return k < rest.size() ? static_cast<unsigned char>(rest[k]) : 0; };
            const auto follows = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
            if (c >= 0xC2 && c <= 0xDF && follows(1)) length = 2;
            if (c >= 0xE0 && c <= 0xEF && follows(1) && follows(2) && !(c == 0xE0 && byte(1) < 0xA0) &&
                !(c == 0xED && byte(1) >= 0xA0)) {
                length = 3;
            }
            if (c >= 0xF0 && c <= 0xF4 && follows(1) && follows(2) && follows(3) && !(c == 0xF0 && byte(1) < 0x90) &&
                !(c == 0xF4 && byte(1) >= 0x90)) {
                length = 4;
            }
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                continue;
            }
            out += rest.substr(0, length);
            i += length - 1;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", c);
                out += hex;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    return out + "\"";
}

// Texts of every length around the word sizes the writer copies by, mostly plain with now and
// then a byte that needs a look, as text and as key, with and without the layout's separators.
TEST(StringForm, MatchesAByteByByteEscaperOnRandomTexts) {
    std::mt19937_64 random(20261216);
    // The closing NUL counts among the specials: a control character the writer must escape.
    const char raw[] = "\"\\\n\x01\x1f\x7f\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xED\xA0\x80";
    const std::string specials(raw, sizeof raw);
    for (int round = 0; round < 200'000; ++round) {
        const std::size_t length = random() % 48;
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            const auto pick = random() % 64;
            if (pick == 0) text.push_back(specials[random() % specials.size()]);
            else if (pick == 1) text.push_back(static_cast<char>(random() % 256));
            else text.push_back(static_cast<char>(0x20 + random() % 0x5F));
        }
        const std::string expected = escaped_byte_by_byte(text);
        std::string appended = "x";
        append_string(appended, text);
        ASSERT_EQ(appended, "x" + expected);

        const Layout layout = round % 2 == 0 ? Layout::compact : Layout::pretty;
        Writer writer(layout, round % 3 == 0 ? 0 : 128);
        writer.begin_array();
        writer.string("a");
        writer.string(text);
        writer.begin_object();
        writer.key(text);
        writer.string(text);
        writer.end_object();
        writer.end_array();
        const std::string text_literal = expected;
        const std::string compact = "[\"a\"," + text_literal + ",{" + text_literal + ":" + text_literal + "}]";
        const std::string pretty =
            "[\n  \"a\",\n  " + text_literal + ",\n  {\n    " + text_literal + ": " + text_literal + "\n  }\n]";
        ASSERT_EQ(writer.take(), layout == Layout::compact ? compact : pretty);
    }
}

TEST(Layout, DeepNestingIndentsLikeAPlainPrettyPrinter) {
    Value value = "leaf";
    for (int depth = 0; depth < 40; ++depth) {
        Value level =
            depth % 2 == 0 ? Value::array({1, value, Value::array(), "x"}) : Value::object({{"k", value}, {"n", -3}});
        value = std::move(level);
    }
    EXPECT_EQ(to_text(value, Layout::pretty), value.dump(2));
    EXPECT_EQ(to_text(value, Layout::compact), value.dump());
}

// Keys quoted ahead write the same bytes as keys written as they come, in either layout.
TEST(Layout, KeysQuotedAheadWriteAsAnyKey) {
    for (const std::string_view name :
         {"id", "x", "", "data_type", "a_name_of_exactly_27_bytes_", "a name of twenty-eight bytes"}) {
        for (const Layout layout : {Layout::compact, Layout::pretty}) {
            Writer plain(layout);
            plain.begin_object();
            plain.key(name);
            plain.null();
            plain.end_object();
            const KeyLiteral literal = make_key_literal(name);
            if (literal.size == 0) {
                EXPECT_GT(name.size(), 27u) << name;
                continue;
            }
            Writer quoted(layout);
            quoted.begin_object();
            quoted.key(literal);
            quoted.null();
            quoted.end_object();
            EXPECT_EQ(quoted.take(), plain.take()) << name;
        }
    }
    EXPECT_EQ(make_key_literal("needs \"escape\"").size, 0);
}

// Looking at the text halfway must neither change what is written nor make room each time.
TEST(Layout, LookingAtTheTextMidwayKeepsWriting) {
    Writer writer(Layout::compact, 64);
    writer.begin_array();
    std::string expected = "[";
    for (int i = 0; i < 1000; ++i) {
        writer.string("item");
        expected += i == 0 ? "\"item\"" : ",\"item\"";
        ASSERT_EQ(writer.text(), expected);
    }
    writer.end_array();
    EXPECT_LT(writer.text().capacity(), 4 * writer.text().size());
    EXPECT_EQ(writer.take(), expected + "]");
}

// Texts of many megabytes take other storage than small ones: reserved ahead from the largest
// text before, readied a stretch at a time, and moved into larger storage a stretch at a time.
// None of it may change a byte, whether a value spans many stretches, ends in an escape, or is
// looked at halfway.
TEST(Layout, TextsOfManyMegabytesComeOutAsSmallOnes) {
    Value value = Value::array();
    for (int i = 0; i < 60'000; ++i) {
        value.push_back(Value::object({{"id", "element " + std::to_string(i)},
                                       {"n", i},
                                       {"note", i % 7 == 0 ? "line\nbreak \"quoted\"" : "plain"}}));
    }
    value.push_back(std::string(9'000'000, 'p'));
    value.push_back(std::string(5'000'000, 'q') + "\n\x01\xFF end");
    const std::string once = value.dump(-1, ' ', false, Value::error_handler_t::replace);
    for (const Layout layout : {Layout::compact, Layout::pretty}) {
        const std::string expected =
            layout == Layout::compact ? once : value.dump(2, ' ', false, Value::error_handler_t::replace);
        // The second writer starts from the first one's size.
        for (int round = 0; round < 2; ++round) {
            Writer writer(layout);
            writer.value(value);
            ASSERT_EQ(writer.text(), expected);
            writer.value(value);
            const std::string text = writer.take();
            ASSERT_EQ(text.size(), 2 * expected.size());
            EXPECT_EQ(text, expected + expected);
        }
    }
}

// A value written on its own and copied in reads as if written in place: first or later in an
// array, after a key, alone, and as large as a whole reply's part (over one stretch of the copy
// that gives a text's pages back as it goes, and not a whole number of them), whether the text
// is lent or given over; a text given over is left empty.
void put(Writer& writer, const std::string& value, bool given) {
    if (!given) return writer.written_value(value);
    std::string copy = value;
    writer.written_value(std::move(copy));
    EXPECT_TRUE(copy.empty());
}

TEST(Layout, ValuesWrittenElsewhereReadAsWrittenInPlace) {
    const std::string large = to_text(Value::array({std::string(9'500'000, 'x'), 1}));
    struct Case {
        const char* what;
        void (*write)(Writer&, const std::string&, bool);
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"alone", [](Writer& w, const std::string& v, bool given) { put(w, v, given); }, large},
        {"first and later in an array",
         [](Writer& w, const std::string& v, bool given) {
             w.begin_array();
             put(w, v, given);
             w.number(std::uint64_t{2});
             put(w, v, given);
             w.end_array();
         },
         "[" + large + ",2," + large + "]"},
        {"after keys",
         [](Writer& w, const std::string& v, bool given) {
             w.begin_object();
             w.key("a");
             put(w, "{}", given);
             w.key("b");
             put(w, v, given);
             w.member("c", true);
             w.end_object();
         },
         R"({"a":{},"b":)" + large + R"(,"c":true})"},
    };
    for (const bool given : {false, true}) {
        for (const auto& c : cases) {
            Writer writer;
            c.write(writer, large, given);
            EXPECT_EQ(writer.take(), c.expected) << c.what << (given ? ", given over" : ", lent");
        }
    }
}

// Items written elsewhere join an open array as its own items would: first, after items of
// its own and before more, and an empty text adds neither an item nor a comma.
TEST(Layout, ItemsWrittenElsewhereJoinTheOpenArray) {
    struct Case {
        const char* what;
        void (*write)(Writer&);
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"first", [](Writer& w) { w.written_items(R"(1,"a")"); }, R"([1,"a",9])"},
        {"after an item",
         [](Writer& w) {
             w.number(std::uint64_t{0});
             w.written_items(R"({"b":2},3)");
         },
         R"([0,{"b":2},3,9])"},
        {"empty between pieces",
         [](Writer& w) {
             w.written_items("1");
             w.written_items("");
             w.written_items("2");
         },
         "[1,2,9]"},
        {"empty alone", [](Writer& w) { w.written_items(""); }, "[9]"},
    };
    for (const auto& c : cases) {
        Writer writer;
        writer.begin_array();
        c.write(writer);
        writer.number(std::uint64_t{9});
        writer.end_array();
        EXPECT_EQ(writer.take(), c.expected) << c.what;
    }
}

// A text handed on as it is written, for a reply sent while it is written: its pieces join to
// the text written whole, whatever their size, in both layouts and past a value copied in or a
// text of many megabytes; and each stays near its size where the tokens are small, so the text
// is never held whole.
TEST(Layout, TextsHandedOnInPiecesJoinToTheTextWrittenWhole) {
    Value records = Value::array();
    for (int i = 0; i < 20'000; ++i)
        records.push_back(Value::object({{"id", "element " + std::to_string(i)},
                                         {"n", i},
                                         {"note", i % 7 == 0 ? "line\nbreak \"quoted\" caf\u00e9" : "plain"}}));
    const std::string large = to_text(Value::array({std::string(5'000'000, 'x'), 1}));
    for (const Layout layout : {Layout::compact, Layout::pretty}) {
        const auto write = [&](Writer& writer) {
            writer.begin_object();
            writer.key("records");
            writer.value(records);
            writer.key("copied");
            std::string given = large;
            writer.written_value(std::move(given));
            writer.member("long", std::string(3'000'000, 'y') + "\x01");
            writer.end_object();
        };
        Writer whole(layout);
        write(whole);
        const std::string expected = whole.take();
        for (const std::size_t piece : {std::size_t{1}, std::size_t{100}, std::size_t{4096}, std::size_t{1} << 20}) {
            SCOPED_TRACE(testing::Message() << "pieces of " << piece << (layout == Layout::pretty ? ", pretty" : ""));
            std::vector<std::string> pieces;
            Writer writer(layout, 0);
            writer.drain_into([&](std::string_view text) { pieces.emplace_back(text); }, piece);
            write(writer);
            writer.flush();
            EXPECT_TRUE(writer.text().empty());
            std::string joined;
            const std::size_t records_end = expected.find(R"("copied")");
            std::size_t at = 0;
            for (const std::string& text : pieces) {
                EXPECT_FALSE(text.empty());
                // Only the records' stretch is made of small tokens.
                if (at + text.size() < records_end) {
                    EXPECT_LE(text.size(), 2 * std::max<std::size_t>(piece, 64) + 64);
                }
                at += text.size();
                joined += text;
            }
            EXPECT_GT(pieces.size(), 2U);
            ASSERT_EQ(joined.size(), expected.size());
            EXPECT_TRUE(joined == expected);
        }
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
