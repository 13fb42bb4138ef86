/*
 * Runs describe_weekly_times over a table of times and days and compares the sentence, the list of
 * times and the earliest time, then checks the zone apart.
 */
#include "core/schedule/weekly_times.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::schedule {
namespace {

TEST(DescribeWeeklyTimes, NamesTheDaysAndListsUpToFourTimes) {
    struct Case {
        std::vector<std::string> times;
        std::vector<std::uint64_t> days;
        std::string text;
        std::vector<std::string> listed;
        std::optional<std::string> at;
    };
    // The third row writes one time three ways, and 07.15, 7:15 and 0715 collapse into a single
    // 07:15 ahead of 23:00. The rows with four and five times mark the point where the sentence
    // turns from a list to a count, while times still holds all five. Days 7, 8 and the largest
    // 64-bit value are dropped, which leaves no day and so reads as Daily.
    const std::vector<Case> cases{
        {{}, {}, "Daily", {}, std::nullopt},
        {{"8:30"}, {}, "Daily at 08:30", {}, "08:30"},
        {{"23:00", "07.15", "7:15", "0715"}, {1, 2, 3, 4, 5}, "Mon\u2013Fri at 07:15, 23:00", {"07:15", "23:00"},
         "07:15"},
        {{"09:00"}, {6, 0, 9}, "Sat and Sun at 09:00", {}, "09:00"},
        {{"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"},
         {0, 6},
         "Sat and Sun, 6 times from 00:00",
         {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"},
         "00:00"},
        {{"1:00", "2:00", "3:00", "4:00"}, {2}, "Tue at 01:00, 02:00, 03:00, 04:00", {"01:00", "02:00", "03:00", "04:00"},
         "01:00"},
        {{"1:00", "2:00", "3:00", "4:00", "5:00"}, {2}, "Tue, 5 times from 01:00",
         {"01:00", "02:00", "03:00", "04:00", "05:00"}, "01:00"},
        {{"25:00", "noon"}, {3}, "Wed", {}, std::nullopt},
        {{"7:30pm", "6:00 AM"}, {0, 1, 2, 3, 4, 5, 6}, "Daily at 06:00, 19:30", {"06:00", "19:30"}, "06:00"},
        {{}, {7, 8, 18446744073709551615ull}, "Daily", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Schedule got = describe_weekly_times(c.times, c.days, std::nullopt);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.times, c.listed);
        EXPECT_EQ(got.at, c.at);
        // No zone was passed and weekly times carry no cron text, so both stay unset.
        EXPECT_EQ(got.tz, std::nullopt);
        EXPECT_EQ(got.cron, std::nullopt);
    }
}

TEST(DescribeWeeklyTimes, TrimsTheZoneAndDropsABlankOne) {
    const std::vector<std::string> times{"06:00"};
    const std::vector<std::uint64_t> days{};
    EXPECT_EQ(describe_weekly_times(times, days, " Europe/Paris ").tz, "Europe/Paris");
    // Blank and empty zones both end as unset rather than as an empty string.
    EXPECT_EQ(describe_weekly_times(times, days, "   ").tz, std::nullopt);
    EXPECT_EQ(describe_weekly_times(times, days, "").tz, std::nullopt);
}

} // namespace
} // namespace quav::core::schedule
