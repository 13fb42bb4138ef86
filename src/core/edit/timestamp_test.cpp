// Stored moments and usage statistics: the UTC form, the normalised form of foreign
// date-times, and which usage keys each step writes, keeps or removes.
#include "core/edit/timestamp.hpp"
#include "core/edit/usage_properties.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace quav::core::edit {
namespace {

// The second case can be worked by hand: 1772355909 is 20513 whole days and 32709 seconds, and
// 32709 seconds are 9 h, 5 min and 9 s, so hour, minute and second all need a leading zero. The
// last two cases are one second apart and show the year growing to five digits instead of being
// cut.
TEST(Timestamp, EveryFieldIsPaddedAndDatesFollowTheGregorianCalendar) {
    struct Case {
        std::uint64_t seconds;
        std::string expected;
    };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1772355909, "2026-03-01T09:05:09Z"},
        {951782400, "2000-02-29T00:00:00Z"},  // a leap day of a year divisible by 400
        {4107542399, "2100-02-28T23:59:59Z"}, // 2100 is no leap year
        {4107542400, "2100-03-01T00:00:00Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
        {253402300800, "10000-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(timestamp_from_seconds(c.seconds), c.expected) << c.seconds;
    // The clock's value can't be known here, so the form alone is checked.
    EXPECT_TRUE(std::regex_match(now_timestamp(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

// A text that starts with a dashed, padded date gets a space in place of the T and loses what
// follows the seconds. A date alone is filled up to midnight, but a time without seconds is not
// filled. Slashes, missing dashes or a one-digit month mean the text is merely trimmed.
TEST(Timestamp, NormalizeCutsDatedTextsAndLeavesOthersTrimmed) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"2024-05-01T12:30:45.123Z", "2024-05-01 12:30:45"},
        {" 2024-05-01 ", "2024-05-01 00:00:00"},
        {"2024-05-01T12:30", "2024-05-01 12:30"},
        {"05/01/2024", "05/01/2024"},
        {"20240501", "20240501"},
        {" 2024-5-12 10:00 ", "2024-5-12 10:00"},
        {"", ""},
        {" \t ", ""},
        // Nineteen characters, not bytes.
        {"2024-05-01Tééééééééé", "2024-05-01 éééééééé"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_timestamp(c.text), c.expected) << c.text;
}

// With a read at 2024-05-01 10:00:00 and a write at 2024-04-30 00:00:00, the read wins. When
// neither key holds a moment, an earlier usage.last_used is removed, not kept.
TEST(UsageProperties, LastUsedIsTheLaterNormalisedMomentOrGone) {
    struct Case {
        json::TextMap properties;
        std::optional<std::string> last_used;
    };
    const Case cases[] = {
        {{{"usage.last_read", "2024-05-01T10:00:00Z"}, {"usage.last_write", "2024-04-30"}}, "2024-05-01 10:00:00"},
        {{{"usage.last_write", "2024-04-30"}}, "2024-04-30 00:00:00"},
        {{{"usage.last_used", "old"}}, std::nullopt},
        {{{"usage.last_read", " "}, {"usage.last_write", ""}, {"usage.last_used", "old"}}, std::nullopt},
        // Compared byte for byte: free text sorts after digits.
        {{{"usage.last_read", "yesterday"}, {"usage.last_write", "2024-04-30"}}, "yesterday"},
    };
    // Taken by value because set_last_used changes the map and the table is const.
    for (auto c : cases) {
        set_last_used(c.properties);
        auto found = c.properties.find("usage.last_used");
        // A missing key is compared as nullopt, which keeps it apart from a key that holds an
        // empty text.
        EXPECT_EQ(found == c.properties.end() ? std::nullopt : std::optional(found->second), c.last_used);
    }
}

// Follows one map through both writers. The first sets the window and last_used and leaves
// reported reads alone; the second also takes over counts, where a blank text means nothing was
// reported.
TEST(UsageProperties, WritingKeepsWhatWasReportedBeforeAndAddsWhatIsNew) {
    json::TextMap properties{{"usage.reads", "12"}, {"usage.last_read", "2024-01-02"}};
    write_usage_properties(properties, 30);
    // last_used holds the normalised moment, while last_read keeps the text it was stored with.
    EXPECT_EQ(properties, (json::TextMap{{"usage.last_read", "2024-01-02"},
                                         {"usage.last_used", "2024-01-02 00:00:00"},
                                         {"usage.reads", "12"},
                                         {"usage.window_days", "30"}}));

    json::TextMap fresh;
    write_usage_properties(fresh, 7);
    // Without an earlier count, reads starts at "0".
    EXPECT_EQ(fresh.at("usage.reads"), "0");

    json::TextMap counted{{"usage.reads", "5"}, {"usage.readers", "2"}, {"usage.window_days", "90"}};
    // The blank counts leave 5 reads and 2 readers in place, and nullopt leaves the window at 90.
    // The moment of the last read is normalised before it is stored.
    usage_properties_from_counts(counted, UsageCounts{" ", "", " 2024-06-01T08:00:00Z ", ""}, std::nullopt);
    EXPECT_EQ(counted, (json::TextMap{{"usage.last_read", "2024-06-01 08:00:00"},
                                      {"usage.last_used", "2024-06-01 08:00:00"},
                                      {"usage.readers", "2"},
                                      {"usage.reads", "5"},
                                      {"usage.window_days", "90"}}));
    // This call builds on the result of the one before: the blank read moment keeps 2024-06-01
    // 08:00:00, and the write on 2024-07-01 is later, so it becomes last_used.
    usage_properties_from_counts(counted, UsageCounts{" 9 ", "3", "", "2024-07-01"}, 14);
    EXPECT_EQ(counted.at("usage.reads"), "9");
    EXPECT_EQ(counted.at("usage.readers"), "3");
    EXPECT_EQ(counted.at("usage.last_used"), "2024-07-01 00:00:00");
    EXPECT_EQ(counted.at("usage.window_days"), "14");
}

} // namespace
} // namespace quav::core::edit
