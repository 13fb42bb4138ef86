/*
 * Runs a table of catalogue rows through describe_sql_agent_schedule and compares the sentence and
 * the start time. The rows cover the known frequency types, then edge values of the interval, day
 * bits and start time.
 */
#include "core/schedule/sql_agent_schedule.hpp"

#include <gtest/gtest.h>

namespace quav::core::schedule {
namespace {

TEST(DescribeSqlAgentSchedule, ReadsEveryFrequencyTypeOfTheCatalogue) {
    struct Case {
        // Same order as the function's parameters, so a row can be read as a catalogue row;
        // `start` is HHMMSS without leading zeros, so 93000 is 09:30:00.
        std::int64_t type, interval, subday_type, subday_interval, start;
        std::string_view text;
        std::optional<std::string> at;
    };
    // For type 8 the interval is a sum of day bits: 2 + 8 + 32 is Monday, Wednesday and Friday,
    // and 127 is the whole week, "Daily". A sub-day type of 2, 4 or 8 goes with no expected time,
    // since the job repeats.
    const Case cases[] = {
        {1, 0, 1, 0, 93000, "Once at 09:30", "09:30"},
        {4, 1, 1, 0, 20000, "Daily at 02:00", "02:00"},
        {4, 3, 1, 0, 0, "Every 3 days at 00:00", "00:00"},
        {4, 1, 4, 15, 0, "Daily, every 15 minutes from 00:00", std::nullopt},
        {8, 62, 1, 0, 63000, "Mon\u2013Fri at 06:30", "06:30"},
        {8, 65, 1, 0, 120000, "Sun, Sat at 12:00", "12:00"},
        {8, 127, 8, 2, 10000, "Daily, every 2 hours from 01:00", std::nullopt},
        {16, 15, 1, 0, 233000, "Monthly on day 15 at 23:30", "23:30"},
        {32, 1, 2, 30, 50000, "Monthly, every 30 seconds from 05:00", std::nullopt},
        {64, 0, 0, 0, 0, "When SQL Agent starts", std::nullopt},
        {128, 0, 0, 0, 0, "When the server is idle", std::nullopt},
        {2, 0, 0, 0, 0, "On a schedule", std::nullopt},
        // Edges: intervals of 0 and 2, a sub-day part hidden by "Once", no day bits, high bits,
        // seconds dropped, and types the catalogue never combines.
        {4, 0, 0, 0, 80000, "Daily at 08:00", "08:00"},
        {4, 2, 1, 0, 80000, "Every 2 days at 08:00", "08:00"},
        {1, 0, 4, 10, 93000, "Once at 09:30", std::nullopt},
        {8, 0, 1, 0, 80000, " at 08:00", "08:00"},
        {8, 128 + 2, 1, 0, 80000, "Mon at 08:00", "08:00"},
        {8, 2 + 8 + 32, 1, 0, 80000, "Mon, Wed, Fri at 08:00", "08:00"},
        {4, 1, 1, 0, 235959, "Daily at 23:59", "23:59"},
        {0, 0, 0, 0, 0, "On a schedule", std::nullopt},
        {12, 0, 0, 0, 0, "On a schedule", std::nullopt},
        {-4, 0, 0, 0, 0, "On a schedule", std::nullopt},
        {256, 0, 0, 0, 0, "On a schedule", std::nullopt},
    };
    for (const Case& c : cases) {
        const Schedule schedule =
            describe_sql_agent_schedule(c.type, c.interval, c.subday_type, c.subday_interval, c.start);
        // The type and interval are printed on failure because the rows have no names.
        EXPECT_EQ(schedule.text, c.text) << c.type << "/" << c.interval;
        EXPECT_EQ(schedule.at, c.at) << c.type << "/" << c.interval;
        // The description never fills the list of times, the zone or the cron expression, whatever
        // the row.
        EXPECT_TRUE(schedule.times.empty());
        EXPECT_EQ(schedule.tz, std::nullopt);
        EXPECT_EQ(schedule.cron, std::nullopt);
    }
}

} // namespace
} // namespace quav::core::schedule
