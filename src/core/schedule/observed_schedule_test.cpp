/*
 * Checks both functions through tables that pair an input with its expected answer. The instants
 * are mostly built from a midnight in UTC plus days and hours, so the expected times can be read
 * off the row. Many rows sit on borders where the answer changes, such as the last second that
 * fits in 64 bits, a rate of 1.5 a day and a mean just before midnight.
 */
#include "core/schedule/observed_schedule.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quav::core::schedule {
namespace {

// 2024-03-10 14:30:00 UTC.
constexpr std::int64_t kT = 1710081000;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;

TEST(ParseTimestamp, ReadsDatesTimesFractionsAndOffsets) {
    // Rows that give kT spell the same instant in different ways; 09:30 at -0500 is 14:30 UTC, and
    // the unreadable "+5" counts as no offset. The pair ending in :07 and :08 straddles the
    // largest 64-bit value, and 2562047788015216 hours times 3600 passes it by 1793 seconds, so
    // the multiplication itself overflows.
    const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2024-03-10T14:30:00Z", kT},
        {"2024-03-10 14:30:00", kT},
        {"2024-03-10T14:30", kT},
        {"2024-03-10T14:30:00.987654Z", kT},
        {"2024-03-10T16:30:00+02:00", kT},
        {"2024-03-10T09:30:00-0500", kT},
        {"2024-03-10 14:30:00 UTC", kT},
        {"2024-03-10T14:30:00+5", kT},
        {"1969-12-31T23:00:00Z", -3600},
        {"2024-03-10", std::nullopt},
        {"2024-03-10T14", std::nullopt},
        {"2024-03T14:30", std::nullopt},
        {"1710081000", std::nullopt},
        {"2024-03-10t14:30", std::nullopt},
        {"  2024-03-10T14:30:00ZZ ", kT},
        {"2024-13-10T14:30", 1736519400}, // month 13 is January of the next year
        {"2024-03-10\t14:30", std::nullopt},
        {"+2024-+03-10T14:30", kT},
        {"2024-03-10Tx:30", std::nullopt},
        {"0000-03-01T00:00:00Z", -62162035200},
        {"-0001-01-01T00:00", std::nullopt},
        // Years and hours far past any calendar overflow 64 bits and give none, not a wrapped instant.
        {"9223372036854775807-01-01T00:00", std::nullopt},
        {"292277026596-12-04T15:30:07Z", std::numeric_limits<std::int64_t>::max()},
        {"292277026596-12-04T15:30:08Z", std::nullopt},
        {"1970-01-01T2562047788015216:00", std::nullopt},
        {"99999999999999999999-01-01T00:00", std::nullopt},
    };
    for (const auto& [text, instant] : cases) EXPECT_EQ(parse_timestamp(text), instant) << text;
}

TEST(DescribeObservedSchedule, FindsTheUsualStartOrTheRate) {
    struct Case {
        std::vector<std::int64_t> runs;
        std::string_view text;
        // None here also means that no zone is expected, since the zone is set together with the
        // start time.
        std::optional<std::string> at;
    };
    const std::int64_t midnight = 1704067200; // 2024-01-01
    std::vector<std::int64_t> two_hourly;
    // Ten runs with nine gaps over 18 hours, 0.75 of a day: 9 / 0.75 = 12 a day.
    for (int at = 0; at <= 18; at += 2) two_hourly.push_back(midnight + at * kHour);
    // The second row has minutes 1430, 10 and 0, whose mean lies at midnight with an average
    // distance of 6.67. The row whose gaps are one second over 16 hours spans 115202 seconds, just
    // under 1.5 a day, and so leaves the rate sentence. Three equal starts have no spread at all,
    // yet the one-hour minimum span makes them 48 a day.
    const Case cases[] = {
        {{midnight + 6 * kHour + 1800, midnight + kDay + 6 * kHour + 1800, midnight + 2 * kDay + 6 * kHour + 1800},
         "Usually starts around 06:30 UTC, seen in 3 runs",
         "06:30"},
        {{midnight + 23 * kHour + 3000, midnight + 2 * kDay + 600, midnight + 4 * kDay},
         "Usually starts around 00:00 UTC, seen in 3 runs",
         "00:00"},
        {{midnight + 2 * kHour, midnight + kDay + 3 * kHour, midnight + 2 * kDay + 4 * kHour},
         "Usually starts around 03:00 UTC, seen in 3 runs",
         "03:00"},
        {two_hourly, "About 12 times a day, seen in 10 runs", std::nullopt},
        {{midnight, midnight + 1200, midnight + 2400}, "About 48 times a day, seen in 3 runs", std::nullopt},
        {{midnight + kHour, midnight + 4 * kDay + 9 * kHour, midnight + 10 * kDay + 17 * kHour},
         "At varying times, seen in 3 runs",
         std::nullopt},
        // Seconds are dropped before averaging; instants before 1970 sit on the same clock.
        {{midnight + 7230, midnight + kDay + 7259, midnight + 2 * kDay + 7245},
         "Usually starts around 02:00 UTC, seen in 3 runs",
         "02:00"},
        {{-kDay + 7200, -2 * kDay + 7200, -3 * kDay + 7200},
         "Usually starts around 02:00 UTC, seen in 3 runs",
         "02:00"},
        // Rate exactly 1.5 a day: three runs over 32 hours.
        {{midnight + 8 * kHour, midnight + 24 * kHour, midnight + 40 * kHour},
         "About 2 times a day, seen in 3 runs",
         std::nullopt},
        {{midnight, midnight + 16 * kHour + 1, midnight + 32 * kHour + 2},
         "At varying times, seen in 3 runs",
         std::nullopt},
        {{midnight, midnight + kDay, midnight + kDay, midnight + 2 * kDay},
         "Usually starts around 00:00 UTC, seen in 4 runs",
         "00:00"},
        {{midnight + 5 * kHour, midnight + 5 * kHour, midnight + 5 * kHour},
         "About 48 times a day, seen in 3 runs",
         std::nullopt},
        {{std::numeric_limits<std::int64_t>::min(), 0, std::numeric_limits<std::int64_t>::max()},
         "At varying times, seen in 3 runs",
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto schedule = describe_observed_schedule(c.runs);
        // Stops the test here on none, because the lines below dereference the result.
        ASSERT_TRUE(schedule.has_value());
        EXPECT_EQ(schedule->text, c.text) << c.runs.front();
        EXPECT_EQ(schedule->at, c.at) << c.runs.front();
        EXPECT_EQ(schedule->tz, c.at ? std::optional<std::string>("UTC") : std::nullopt);
        // One start time goes into at; the list is for two or more and stays empty for observed
        // runs.
        EXPECT_TRUE(schedule->times.empty());
    }
    // Two is the largest count still refused.
    EXPECT_EQ(describe_observed_schedule(std::vector<std::int64_t>{1, 2}), std::nullopt);
    EXPECT_EQ(describe_observed_schedule(std::vector<std::int64_t>{}), std::nullopt);
}

// Covers the step from rounding to clock text, where minute 1440 has to wrap. Both rows spread
// three runs over about four days, some 0.5 a day, so they take the usual-time sentence.
TEST(DescribeObservedSchedule, ANearMidnightMeanIsWrittenAsMidnight) {
    const std::int64_t midnight = 1704067200;
    const std::pair<std::vector<std::int64_t>, std::string> cases[] = {
        // Minutes 1439, 0, 1439: the mean 1439.33 rounds down.
        {{midnight - 60, midnight + 2 * kDay, midnight + 4 * kDay - 60}, "23:59"},
        // Minutes 1439, 0, 0: the mean 1439.67 rounds to 1440, which is the next midnight.
        {{midnight - 60, midnight + 2 * kDay, midnight + 4 * kDay}, "00:00"},
    };
    for (const auto& [runs, at] : cases) {
        const auto schedule = describe_observed_schedule(runs);
        ASSERT_TRUE(schedule.has_value());
        EXPECT_EQ(schedule->at, at);
    }
}

} // namespace
} // namespace quav::core::schedule
