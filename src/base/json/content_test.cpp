/*
 * Runs JSON snippets through the content readers and the tag reader and compares each outcome,
 * success or refusal, as one string. Most checks are table rows: the text is parsed to a Value
 * first, then read as the row's target type, so the expected messages carry no line or column. One
 * test reads straight from text instead, where the same input is refused with different words and
 * a position.
 */
#include "base/json/content.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>

namespace quav::base::json {
namespace {

Value json(std::string_view text) {
    auto v = parse(text);
    // A failed parse is recorded without stopping the test, and the default Value returned below
    // then goes through the row's reader, so such a row may report a second mismatch.
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(Value());
}

// Success collapses to the word "read", so a row proves that the type was accepted but not which
// value came out.
template <class T>
std::string content_error(std::string_view text) {
    const Value value = json(text);
    auto read = from_content<T>(value);
    return read ? "read" : read.error().text();
}

TEST(ContentReaders, AcceptAndRefuseByForm) {
    struct Case {
        const char* json;
        // T appears only in the body of content_error, so its instantiations share this signature
        // and one table can mix target types.
        std::string (*read)(std::string_view);
        const char* outcome;
    };
    // Rows sit on either side of a limit where there is one: 4294967295 is the largest 32-bit
    // unsigned value and reads, one more is refused.
    const Case cases[] = {
        {"4294967295", content_error<std::uint32_t>, "read"},
        {"4294967296", content_error<std::uint32_t>, "invalid value: integer `4294967296`, expected u32"},
        {"-1", content_error<std::uint32_t>, "invalid value: integer `-1`, expected u32"},
        {"3.0", content_error<std::uint32_t>, "invalid type: floating point `3.0`, expected u32"},
        {"\"3\"", content_error<std::uint32_t>, "invalid type: string \"3\", expected u32"},
        {"null", content_error<std::optional<std::uint64_t>>, "read"},
        {"-2.5", content_error<std::optional<double>>, "read"},
        {"true", content_error<std::optional<double>>, "invalid type: boolean `true`, expected f64"},
        {R"({"":"x"})", content_error<TextMap>, "read"},
        {R"({"a":null})", content_error<TextMap>, "invalid type: null, expected a string"},
        {R"(["a","a"])", content_error<std::vector<std::string>>, "read"},
        {R"(["a",1])", content_error<std::vector<std::string>>, "invalid type: integer `1`, expected a string"},
        {"null", content_error<std::vector<std::string>>, "invalid type: null, expected a sequence"},
        {"null", content_error<std::optional<std::vector<std::string>>>, "read"},
        {"\"\"", content_error<std::string>, "read"},
        {R"(["a",1])", content_error<std::pair<std::string, std::uint32_t>>, "read"},
        {R"(["a"])", content_error<std::pair<std::string, std::uint32_t>>,
         "invalid length 1, expected a tuple of size 2"},
        {R"(["a",1,2])", content_error<std::pair<std::string, std::uint32_t>>,
         "invalid length 3, expected 2 elements in sequence"},
        {R"("a")", content_error<std::pair<std::string, std::uint32_t>>,
         "invalid type: string \"a\", expected a tuple of size 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.outcome) << c.json;
}

TEST(ContentReaders, PairFromTextRefusesTrailingItems) {
    auto read = from_text<std::pair<std::string, std::uint32_t>>(R"(["a",1,2])");
    // Must stop the test here, since calling error() on a result that holds a value is undefined.
    ASSERT_FALSE(read.has_value());
    // Counting from one, column 8 of the input is the 2, the first item past the pair.
    EXPECT_EQ(read.error().text(), "trailing characters at line 1 column 8");
}

// Order matters: a tag reads as its position here, so "update_element" gives 1, and the
// unknown-variant message lists the names in this order.
constexpr std::array<std::string_view, 3> kOps{"add_element", "update_element", "remove_element"};

TEST(TaggedRecords, TagAnywhereByNameOrByIndex) {
    struct Case {
        const char* json;
        const char* outcome;
    };
    // An index of 3 is refused as a value out of range, but -1 as a wrong type.
    const Case cases[] = {
        {R"({"name":"x","op":"update_element"})", "1"},
        {R"({"op":2})", "2"},
        {R"({"op":0,"name":"x"})", "0"},
        {R"({"op":3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"({"op":-1})", "invalid type: integer `-1`, expected variant identifier"},
        {R"({"op":1.5})", "invalid type: floating point `1.5`, expected variant identifier"},
        {R"({"name":"x"})", "missing field `op`"},
        {R"({"op":"Add_element"})",
         "unknown variant `Add_element`, expected one of `add_element`, `update_element`, `remove_element`"},
        {R"(["add_element"])", "invalid type: sequence, expected internally tagged enum Op"},
        {R"({"op":null})", "invalid type: null, expected variant identifier"},
    };
    for (const Case& c : cases) {
        auto tag = read_tag(json(c.json), "op", kOps, "internally tagged enum Op");
        EXPECT_EQ(tag ? std::to_string(*tag) : tag.error().text(), c.outcome) << c.json;
    }
}

} // namespace
} // namespace quav::base::json
