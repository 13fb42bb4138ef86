/*
 * Runs two of the text helpers over tables of small JSON texts, comparing each result with the
 * expected string and printing the input when a row fails.
 */
#include "base/json/json_texts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quav::base::json {
namespace {

// The last two rows are an array and a bare string: a text equal to the key must not count as a
// member.
TEST(JsonTexts, TextOrEmptyTakesStringMembersOnly) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"name":"x"})", "x"}, {R"({"name":5})", ""},     {R"({"name":true})", ""},
        {R"({"name":null})", ""}, {R"({"name":["x"]})", ""}, {R"({"name":{"x":"y"}})", ""},
        {R"({"other":"x"})", ""}, {R"({"name":""})", ""},    {R"(["name","x"])", ""},
        {R"("name")", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(json_text_or_empty(Value::parse(text), "name"), expected) << text;
}

TEST(JsonTexts, ValueTextWritesNonStringsCompactly) {
    // The object row also fixes key order: `b` comes first in the input, `a` in the output.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"null", ""},
        {"5", "5"},
        {"-2.5", "-2.5"},
        {"true", "true"},
        {"false", "false"},
        {R"("x")", "x"},
        {R"("say \"hi\"")", R"(say "hi")"},
        {R"({ "b" : [1, 2], "a" : 1 })", R"({"a":1,"b":[1,2]})"},
        {"[ ]", "[]"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(json_value_text(Value::parse(text)), expected) << text;
}

} // namespace
} // namespace quav::base::json
