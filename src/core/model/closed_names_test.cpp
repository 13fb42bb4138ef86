/*
 * Pins the name matching down to the number behind each name and the exact wording of each
 * refusal. Direct calls cover the match functions and field lookups, and a table of JSON texts
 * covers reading the same setting through the JSON layer.
 */
#include "base/json/full_value.hpp"
#include "core/model/closed_names.hpp"

#include "base/json/parse.hpp"
#include "base/json/record.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::core::model {
namespace {

// Folds both outcomes into one string, so a test compares a success such as "2" and an error
// message in the same way.
template <class E>
std::string matched(base::json::Result<E> read) {
    return read ? std::to_string(static_cast<int>(*read)) : read.error().text();
}

TEST(ClosedNames, MatchExactlyAndListEveryNameWhenNot) {
    EXPECT_EQ(matched(match_gpu("auto")), "0");
    EXPECT_EQ(matched(match_gpu("off")), "2");
    EXPECT_EQ(matched(match_gpu("Auto")), "unknown variant `Auto`, expected one of `auto`, `always`, `off`");
    EXPECT_EQ(matched(match_preset("improve")), "4");
    // The trailing space is kept in the message, which shows that the text is not trimmed before
    // matching.
    EXPECT_EQ(matched(match_preset("ask ")),
              "unknown variant `ask `, expected one of `ask`, `review`, `impact`, `document`, `improve`");
    EXPECT_EQ(matched(match_depth("profiling")), "2");
    EXPECT_EQ(matched(match_depth("profile")),
              "unknown variant `profile`, expected one of `metadata`, `lineage`, `profiling`");
}

// The object form needs null as its value, so `{"auto":{}}` is refused although its key is a valid
// name.
TEST(ClosedNames, ASettingReadsAsANameOrAnObjectOfThatNameAndNeverAsANumber) {
    struct Case {
        const char* json;
        const char* outcome;
    };
    const Case cases[] = {
        {R"("auto")", "0"},
        {R"({"auto":null})", "0"},
        {R"({"auto":{}})", "invalid type: map, expected unit"},
        {R"("Always")", "unknown variant `Always`, expected one of `auto`, `always`, `off`"},
        {R"(1)", "invalid type: integer `1`, expected string or map"},
    };
    for (const Case& c : cases) {
        const auto value = base::json::parse(c.json);
        // Ends the test on malformed JSON, as the value is dereferenced next.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(matched(base::json::from_value<Gpu>(*value)), c.outcome) << c.json;
    }
}

// Checking the last names, "azure_entra" and "columns", would expose a list that has slipped out
// of step with its enum.
TEST(ClosedNames, FieldNamesMatchExactlyAndOthersAreSkipped) {
    EXPECT_EQ(config_field_from_str("provider"), ConfigField::provider);
    EXPECT_EQ(config_field_from_str("azure_entra"), ConfigField::azure_entra);
    EXPECT_EQ(config_field_from_str("Provider"), std::nullopt);
    EXPECT_EQ(gen_element_field_from_str("columns"), GenElementField::columns);
    EXPECT_EQ(gen_element_field_from_str("icon"), std::nullopt);
}

} // namespace
} // namespace quav::core::model
