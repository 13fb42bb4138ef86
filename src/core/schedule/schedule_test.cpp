/*
 * Checks how a schedule is written into a flat map of text properties: a table of cases laid over
 * a map that already holds values, and one run from a cron expression into an empty map. A
 * filled-in field replaces its key, while an absent time, zone or cron expression takes the old
 * key away; an empty list of times leaves the old list standing. The sentence also gains the zone
 * in brackets when the schedule has a time and the text does not yet name that zone.
 */
#include "core/schedule/schedule.hpp"

#include "core/schedule/cron.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::schedule {
namespace {

// What an earlier import left behind, so each case shows what is replaced, removed or kept.
const base::json::TextMap kEarlier{
    {"owner", "ops"},
    {"schedule", "old"},
    {"schedule.at", "01:00"},
    {"schedule.cron", "0 0 1 * * ?"},
    {"schedule.times", "01:00,13:00"},
    {"schedule.tz", "CET"},
};

TEST(WriteScheduleProperties, SetsRemovesAndKeepsEachKeyAsTheRecordSays) {
    // The braces below fill a Schedule in the order text, times, at, tz, cron, so a new member
    // placed between them would shift these values.
    struct Case {
        std::string what;
        Schedule schedule;
        base::json::TextMap expected;
    };
    const std::vector<Case> cases{
        {"zone appended beside a time",
         {"Daily at 02:00", {}, "02:00", "Europe/Berlin", "0 0 2 * * ?"},
         {{"owner", "ops"},
          {"schedule", "Daily at 02:00 (Europe/Berlin)"},
          {"schedule.at", "02:00"},
          {"schedule.cron", "0 0 2 * * ?"},
          {"schedule.times", "01:00,13:00"},
          {"schedule.tz", "Europe/Berlin"}}},
        {"no time, no zone in the sentence",
         {"Every 15 minutes", {}, std::nullopt, "UTC", "0 0/15 * * * ?"},
         {{"owner", "ops"},
          {"schedule", "Every 15 minutes"},
          {"schedule.cron", "0 0/15 * * * ?"},
          {"schedule.times", "01:00,13:00"},
          {"schedule.tz", "UTC"}}},
        {"zone already named",
         {"Usually starts around 06:30 UTC, seen in 14 runs", {}, "06:30", "UTC", std::nullopt},
         {{"owner", "ops"},
          {"schedule", "Usually starts around 06:30 UTC, seen in 14 runs"},
          {"schedule.at", "06:30"},
          {"schedule.times", "01:00,13:00"},
          {"schedule.tz", "UTC"}}},
        {"zone compared with its letter case",
         {"Runs 06:30 UTC", {}, "06:30", "utc", std::nullopt},
         {{"owner", "ops"},
          {"schedule", "Runs 06:30 UTC (utc)"},
          {"schedule.at", "06:30"},
          {"schedule.times", "01:00,13:00"},
          {"schedule.tz", "utc"}}},
        {"empty zone is no zone, two times listed",
         {"Mon\u2013Fri at 07:15, 23:00", {"07:15", "23:00"}, "07:15", "", std::nullopt},
         {{"owner", "ops"},
          {"schedule", "Mon\u2013Fri at 07:15, 23:00"},
          {"schedule.at", "07:15"},
          {"schedule.times", "07:15,23:00"}}},
        {"text alone", text_schedule("Manual"),
         {{"owner", "ops"}, {"schedule", "Manual"}, {"schedule.times", "01:00,13:00"}}},
        {"empty text", text_schedule(""), {{"owner", "ops"}, {"schedule", ""}, {"schedule.times", "01:00,13:00"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Start from a new copy, or a key removed by one case would already be gone in the next.
        base::json::TextMap properties = kEarlier;
        write_schedule_properties(c.schedule, properties);
        // Comparing whole maps also catches a stray key or a change to "owner", which no field of
        // a schedule feeds.
        EXPECT_EQ(properties, c.expected);
    }
}

// Cron fields run second, minute, hour, so "0 30 1" is 01:30. The map starts empty, so there is no
// earlier "schedule.times" to keep and none is expected.
TEST(WriteScheduleProperties, ACronScheduleReadsWithItsZone) {
    base::json::TextMap properties;
    write_schedule_properties(describe_cron_times("0 30 1 * * ?", "UTC"), properties);
    EXPECT_EQ(properties, (base::json::TextMap{{"schedule", "Daily at 01:30 (UTC)"},
                                               {"schedule.at", "01:30"},
                                               {"schedule.cron", "0 30 1 * * ?"},
                                               {"schedule.tz", "UTC"}}));
}

} // namespace
} // namespace quav::core::schedule
