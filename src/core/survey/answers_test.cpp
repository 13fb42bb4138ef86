/*
 * Checks the reading of returned answers files and the cleaning of their free text. The two are
 * tested apart, as the reader takes texts as they come and does no cleaning of its own.
 */
#include "core/survey/answer_text.hpp"
#include "core/survey/answers.hpp"

#include <gtest/gtest.h>

namespace quav::core::survey {
namespace {

TEST(ReadAnswersText, ReadsWhatTheFormWritesAndRefusesTheRestWithTheReadersMessage) {
    const auto read = read_answers_text(
        "{\n \"campaign\": \"s1\",\n \"owner\": \"Finance\",\n \"answered_at\": \"2026-03-14T09:26:53.589Z\",\n"
        " \"answers\": {\n  \"b\": {\"owner\": \"x\", \"lifecycle\": \"live\"},\n  \"a\": {}\n }\n}\n");
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(read->campaign, "s1");
    EXPECT_EQ(read->owner, "Finance");
    ASSERT_EQ(read->answers.size(), 2u);
    // The file lists "b" before "a", but the map sorts its keys, at the outer level here and among
    // the questions of "b" below.
    EXPECT_EQ(read->answers.begin()->first, "a");
    EXPECT_TRUE(read->answers.at("a").empty());
    EXPECT_EQ(read->answers.at("b").begin()->first, "lifecycle");

    const auto only_campaign = read_answers_text(R"({"campaign":"s1"})");
    ASSERT_TRUE(only_campaign.has_value());
    // A file with nothing but its campaign is complete, and both other members come out empty.
    EXPECT_EQ(*only_campaign, (Answers{"s1", "", {}}));
    // A repeated element keeps only its later answers, not a merge of both.
    const auto twice = read_answers_text(R"({"campaign":"s1","answers":{"a":{"x":"1"},"a":{"y":"2"}}})");
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->answers.at("a"), (base::json::TextMap{{"y", "2"}}));
    // An array is read by position, so the second item is the owner; the third is missing and
    // defaulted.
    EXPECT_EQ(read_answers_text(R"(["s1","Ops"])")->owner, "Ops");

    struct Refused {
        std::string_view text;
        std::string_view message; // the start of the reader's message
    };
    // The cases cover a missing or mistyped member, a wrong type deeper in the answers, text after
    // the record, and input that ends too early. "[]" fails because the first position, the
    // campaign, is required.
    const Refused cases[] = {
        {R"({"owner":"Finance","answers":{}})", "missing field `campaign`"},
        {R"({"campaign":null})", "invalid type: null, expected a string"},
        {R"({"campaign":7})", "invalid type: integer `7`, expected a string"},
        {R"({"campaign":"s1","answers":{"a":{"apm.business_fit":3}}})", "invalid type: integer `3`, expected a string"},
        {R"({"campaign":"s1","answers":{"a":"live"}})", "invalid type: string \"live\", expected a map"},
        {R"({"campaign":"s1"} {"campaign":"s2"})", "trailing characters"},
        {R"({"campaign":"s1"}x)", "trailing characters"},
        {"", "EOF while parsing a value"},
        {"   \n", "EOF while parsing a value"},
        {"12", "invalid type: integer `12`, expected struct Answers"},
        {"[]", "invalid length 0, expected struct Answers with 3 elements"},
        {R"({"campaign":"s1","answers":{)", "EOF while parsing"},
    };
    for (const Refused& c : cases) {
        const auto refused = read_answers_text(c.text);
        // Stops the test here if a text was accepted, since the next line asks for an error that
        // would not exist.
        ASSERT_FALSE(refused.has_value()) << c.text;
        EXPECT_TRUE(refused.error().text().starts_with(c.message)) << c.text << " -> " << refused.error().text();
    }
}

TEST(AnswerTextChars, DropsControlCharactersButLineFeeds) {
    // The text with a NUL in it is given its length of 3, as a view made from the bare literal
    // would end at the NUL. U+00A0 lies just past the dropped range that ends at U+009F, and the
    // zero width space U+200B is no control character, so both stay.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Line one\r\nLine two\t(EU)", "Line one\nLine two(EU)"},
        {std::string_view("\x01\x02\x7f", 3), ""},
        {"\xc2\x85next\xc2\x9f", "next"}, // the C1 controls U+0085 and U+009F
        {"\xc2\xa0kept \xe2\x80\x8b", "\xc2\xa0kept \xe2\x80\x8b"},
        {std::string_view("a\0b", 3), "ab"},
        {"Zo\xc3\xab\n", "Zo\xc3\xab\n"},
    };
    for (const auto& [text, cleaned] : cases) EXPECT_EQ(answer_text_chars(text), cleaned) << text;
}

} // namespace
} // namespace quav::core::survey
