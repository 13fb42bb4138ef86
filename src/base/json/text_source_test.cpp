// A value the reader passes over must leave the text reader exactly where reading it would
// have: the same refusal in the same words, and every later error at the same line and column.
// Each case is read twice, once skipping the member's value and once reading it whole.
#include "base/json/parse.hpp"
#include "base/json/source.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quav::base::json {
namespace {

using namespace std::string_literals;

enum class Pass { skip, peek_then_skip, read };

// Reads {"skip": <value>, ...} member by member: the first member's value as `pass` says, every
// later one whole; the outcome is the values read after it, or the refusal with its place.
std::string outcome(std::string_view text, Pass pass) {
    TextSource source(text);
    const auto read = [&]() -> Result<std::string> {
        TRY(source.enter_object());
        std::string after;
        for (bool first = true;; first = false) {
            const auto key = TRY(source.next_key());
            if (!key) break;
            if (!first) {
                after += TRY(read_value(source)).dump() + ";";
                continue;
            }
            if (pass == Pass::read) {
                TRY(read_value(source));
                continue;
            }
            if (pass == Pass::peek_then_skip) TRY(source.peek());
            TRY(source.skip());
        }
        TRY(source.finish());
        return after;
    }();
    if (read) return "read " + *read;
    return "refused " + read.error().text();
}

TEST(TextSourceSkip, LeavesTheReaderWhereReadingTheValueWould) {
    const std::vector<std::string> values = {
        // Passed over without the tokenizer.
        R"({"a": [1, -2.5, 0, "x\n\"y\\", true, false, null],
            "b": {"c": "caf\u00e9 é € 😀", "d": {}}, "e": []})",
        R"("a string longer than a word, with \/ and \t and \b\f\r")",
        "\"\xF0\x9F\x98\x80 then ASCII past eight bytes\"",
        "12345678901234567890.125",
        "-0.5",
        "true",
        "null",
        "[\n\n  [\n]\r\n,{ }\t]",
        std::string(100, '[') + std::string(100, ']'),
        // Left to the tokenizer, valid.
        "1e5",
        "[1, 2E-3, {\"x\": 4e+2}]",
        R"("\ud83d\ude00")",
        "123456789012345678901234567890",
        "1" + std::string(400, '0') + ".5",
        // Left to the tokenizer, refused somewhere inside.
        "[1, 2,]",
        "{\"a\" 1}",
        "{\"a\": 1,}",
        R"("bad \x escape")",
        "\"\xFF\"",
        "\"\xED\xA0\x80\"",
        "\"tab\there\"",
        "[01]",
        "[1.]",
        "[-]",
        "1e400",
        R"("\ud800")",
        R"("\u12")",
        "[tru]",
        "[nul]",
        "{\"a\": [1, 2}",
        "[1, 2",
        "\"unterminated",
        "\"nul\0inside\""s,
        "[1\0]"s,
        "\xEF\xBB\xBF[]",
        "",
    };
    const std::vector<std::string> afters = {
        "}",
        ", \"after\": [1, {\"b\": 2}]}",
        ",\n  \"after\": tru}",
        ", \"after\": 1 x}",
        "\n}\n  trailing",
        ", \"after\": [1, 2]",
        // A number read up to a line break, which the tokenizer takes back.
        " 1\n}",
        // Bytes a tokenizer takes for a byte-order mark when they open its text.
        "\xEF\xBB\xBF}",
        "\xEF\xBF\xBD}",
    };
    for (const std::string& value : values) {
        for (const std::string& after : afters) {
            const std::string text = "{\"skip\": " + value + after;
            const std::string expected = outcome(text, Pass::read);
            EXPECT_EQ(outcome(text, Pass::skip), expected) << text;
            EXPECT_EQ(outcome(text, Pass::peek_then_skip), expected) << text;
        }
    }
}

// Positions after a value passed over count its lines: an error on the line where it ends and
// one on a later line.
TEST(TextSourceSkip, CountsTheLinesOfAValuePassedOver) {
    const std::string text = "{\"skip\": {\"a\": [1,\n2,\n3]}, \"b\": x,\n \"c\": 1}";
    EXPECT_EQ(outcome(text, Pass::skip), "refused expected value at line 3 column 11");
    EXPECT_EQ(outcome(text, Pass::read), outcome(text, Pass::skip));
    const std::string later = "{\"skip\": [\n1], \"b\": 1,\n\n  \"c\": nul}";
    EXPECT_EQ(outcome(later, Pass::skip), outcome(later, Pass::read));
    EXPECT_TRUE(outcome(later, Pass::skip).find("line 4") != std::string::npos) << outcome(later, Pass::skip);
}

enum class Keys { plain, after_a_look, as_views };

// Reads every member of every object, each key with the place an error about it would name and
// each value with the place of an error about the value next; `after_a_look` has the tokenizer
// scan each key's and each value's token before it is taken (as looking for surplus input does),
// so they are read by the tokenizer and not from the plain text.
std::string members_outcome(std::string_view text, Keys keys) {
    TextSource source(text);
    std::string seen;
    const auto read_object = [&](const auto& self) -> Result<void> {
        TRY(source.enter_object());
        for (;;) {
            if (keys == Keys::after_a_look) (void)source.peek();
            std::string key;
            if (keys == Keys::as_views) {
                const auto view = TRY(source.next_key_view());
                if (!view) return {};
                key = std::string(*view);
            } else {
                const auto whole = TRY(source.next_key());
                if (!whole) return {};
                key = *whole;
            }
            seen += "[" + key + "] " + source.error("key").text() + "; ";
            if (keys == Keys::after_a_look) (void)source.too_many_elements(0);
            const Kind kind = TRY(source.peek());
            seen += source.error_at_next("value").text() + " ";
            if (kind == Kind::object) TRY(self(self));
            else seen += TRY(read_value(source)).dump() + "; ";
        }
    };
    const auto read = [&]() -> Result<void> {
        TRY(read_object(read_object));
        return source.finish();
    }();
    if (read) return "read " + seen;
    return "refused " + read.error().text() + " after " + seen;
}

// A key read from the plain text leaves the reader where the tokenizer's reading of it would:
// the same key, the same place for an error about it, the same refusal in the same words.
TEST(TextSourceKeys, ReadFromThePlainTextAsTheTokenizerReadsThem) {
    const std::vector<std::string> texts = {
        R"({"a": 1, "bb": "x", "c": {"d": [1, 2], "e": {}}, "f": null})",
        "{\n  \"a\"\t:\r\n 1 ,\n\n  \"b\" : {\n}\n}\n",
        R"({"café": 1, "é€😀": 2, "a\"b": 3, "\u0041": 4, "a\\": 5})",
        R"({})",
        R"({"a": {"b": {"c": {}}}, "d": 1})",
        R"({"a": 1,})",
        R"({"a": 1 "b": 2})",
        R"({"a" 1})",
        R"({"a": 1, , "b": 2})",
        R"({, "a": 1})",
        R"({"a": 1, 2: 3})",
        R"({"a": 1, "b)",
        R"({"a": 1, "b":)",
        R"({"a": 1, "b")",
        "{\"a\": 1, \"b\"",
        "{\"a\":\xEF\xBB\xBF" "1}",
        "{\"a\": 1}\xEF\xBB\xBF",
        "{\"a\"\0: 1}"s,
        "{\"a\0b\": 1}"s,
        "{\"tab\there\": 1}",
        "{\"\xFF\": 1}",
        "{\"\xED\xA0\x80\": 1}",
        R"({"\ud83d\ude00": 1, "\ud800": 2})",
        R"({"a": 1} {"b": 2})",
        R"({"a": 1}})",
        "{\"a\": [1, {\"b\":\n2}], \"c\": x}",
        // String values, plain and not.
        R"({"a": "x", "b": "", "c": "a longer text than a word", "d": ["y", "z"], "e": "x\ny\u00e9"})",
        "{\"a\":\n\n   \"caf\xC3\xA9 \xF0\x9F\x98\x80\"\n, \"b\": \"\\ud83d\\ude00\"}",
        "{\"a\": \"unterminated",
        "{\"a\": \"tab\there\"}",
        "{\"a\": \"nul\0inside\"}"s,
        "{\"a\": \"\xFF\"}",
        "{\"a\": \"\xED\xA0\x80\"}",
        "{\"a\": \"x\"\xEF\xBB\xBF}",
        "{\"a\": \"x\" \"y\"}",
        "{\"a\": \"x\"\n  , \"b\": tru}",
    };
    for (const std::string& text : texts) {
        const std::string expected = members_outcome(text, Keys::after_a_look);
        EXPECT_EQ(members_outcome(text, Keys::plain), expected) << text;
        EXPECT_EQ(members_outcome(text, Keys::as_views), expected) << text;
    }
}

} // namespace
} // namespace quav::base::json
