/*
 * Feeds small JSON texts through map_airflow_dag and checks the sentence, then the cron text and
 * zone that presets and cron fields carry, and last the zone reader on its own. Expected sentences
 * for cron schedules are taken from describe_cron, so its wording can change without touching
 * these tests.
 */
#include "base/json/full_value.hpp"
#include "core/schedulers/airflow_schedule.hpp"

#include "core/schedule/cron.hpp"

#include <gtest/gtest.h>

namespace quav::core::schedulers {
namespace {

using base::json::Value;

TEST(AirflowSchedule, TypedIntervalsAndTimetableTexts) {
    struct Case {
        const char* dag;
        std::string text;
    };
    // Ninety seconds become "Every 1 minutes" since part minutes are cut off. A fraction in days
    // and a number written as text both count as 0, which leaves the interval at zero and gives
    // Manual. A null schedule_interval is not typed, so the timetable text decides. In the last
    // row is_paused is the text "true", and no ", paused" is added.
    const std::vector<Case> cases{
        {R"({"schedule_interval":{"__type":"TimeDelta","days":1,"seconds":0}})", "Every day"},
        {R"({"schedule_interval":{"__type":"TimeDelta","days":0,"seconds":3600}})", "Every hour"},
        {R"({"schedule_interval":{"__type":"TimeDelta","days":0,"seconds":0}})", "Manual"},
        {R"({"schedule_interval":{"__type":"TimeDelta","days":0,"seconds":90}})", "Every 1 minutes"},
        {R"({"schedule_interval":{"__type":"TimeDelta","days":0.5,"seconds":"7200"}})", "Manual"},
        {R"({"schedule_interval":{"__type":"TimeDelta","days":9223372036854775807,"seconds":9}})",
         "Every 153722867280912930 minutes"}, // saturated, not wrapped
        {R"({"schedule_interval":{"__type":"CronExpression","value":"0 9 * * 1#2"}})", "0 9 * * 1#2"},
        {R"({"schedule_interval":{"__type":"DatasetTriggeredTimetable"}})", "DatasetTriggeredTimetable schedule"},
        {R"({"schedule_interval":null,"timetable_summary":"Asset"})", "When the datasets it reads are updated"},
        {R"({"timetable_summary":"","timetable_description":"Triggered by DATASET updates"})",
         "When the datasets it reads are updated"},
        {R"({"timetable_summary":"None"})", "Triggered: started by hand or by another DAG"},
        {R"({})", "Triggered: started by hand or by another DAG"},
        {R"({"timetable_summary":"Never, external triggers only"})", "Triggered: started by hand or by another DAG"},
        {R"({"timetable_summary":"@once"})", "@once"},
        {R"({"schedule_interval":{"__type":"TimeDelta","days":0,"seconds":3600},"is_paused":true})",
         "Every hour, paused"},
        {R"({"timetable_summary":"@once","is_paused":"true"})", "@once"},
    };
    for (const Case& c : cases) EXPECT_EQ(map_airflow_dag(Value::parse(c.dag), "UTC").text, c.text) << c.dag;
}

TEST(AirflowSchedule, PresetsAndCronCarryTheZoneAndCron) {
    const auto daily = map_airflow_dag(
        Value::parse(R"({"schedule_interval":{"__type":"CronExpression","value":"@daily"}})"), "Europe/Amsterdam");
    // Comparing the whole Schedule shows that @daily is the same as its written cron.
    EXPECT_EQ(daily, schedule::describe_cron("0 0 * * *", "Europe/Amsterdam"));
    EXPECT_EQ(daily.tz, "Europe/Amsterdam");

    const auto weekdays = map_airflow_dag(Value::parse(R"({"timetable_summary":" 30 6 * * MON-FRI "})"), "UTC");
    // The blanks around the text are trimmed before it is stored as cron.
    EXPECT_EQ(weekdays.cron, "30 6 * * MON-FRI");
    const auto paused = map_airflow_dag(Value::parse(R"({"timetable_summary":"@hourly","is_paused":true})"), "UTC");
    EXPECT_EQ(paused.text, schedule::describe_cron("0 * * * *", "UTC").text + ", paused");
    EXPECT_EQ(paused.cron, "0 * * * *");

    // An unlisted preset, a "#" in a field, four fields, six fields and an empty text must give
    // none, so that map_airflow_dag can go on to its text rules.
    for (const char* refused : {"@once", "0 9 * * 1#2", "0 9 * *", "0 9 * * * *", ""})
        EXPECT_EQ(airflow_preset_cron(refused, "UTC"), std::nullopt) << refused;
    EXPECT_EQ(airflow_preset_cron("@quarterly", "UTC")->cron, "0 0 1 */3 *");
}

TEST(AirflowSchedule, TimeZones) {
    // A missing end quote still gives the name, while empty quotes, blanks, a number and null give
    // none.
    const std::vector<std::pair<Value, std::optional<std::string>>> cases{
        {"Europe/Amsterdam", "Europe/Amsterdam"},
        {" Timezone('UTC') ", "UTC"},
        {"Timezone(\"America/New_York\")", "America/New_York"},
        {"Timezone('Asia/Tokyo", "Asia/Tokyo"},
        {"   ", std::nullopt},
        {"''", std::nullopt},
        {3, std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& [value, zone] : cases) EXPECT_EQ(airflow_timezone(value), zone) << value.dump();
}

} // namespace
} // namespace quav::core::schedulers
