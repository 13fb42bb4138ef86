/*
 * Feeds small JSON literals to the refresh health, schedule and data source functions and checks
 * what they write. Where the whole property map is compared, a property that should stay unwritten
 * fails the case just as a wrong value does. Three of the four tests loop over a table of cases
 * and print the case's name or its JSON on a mismatch, so a new case needs only a new row. The
 * data source test reads its element back from the accumulator by the id the call returned.
 */
#include "core/powerbi/refresh_health.hpp"

#include <gtest/gtest.h>

namespace quav::core::powerbi {
namespace {

using base::json::TextMap;
using base::json::Value;

// Starts from an empty map, so the result holds exactly what this one history made the function
// write.
TextMap health_of(const std::string& history) {
    model::BoxedTextMap properties;
    powerbi_refresh_health(properties, Value::parse(history));
    return properties.map();
}

// In the first case the running record stays out of the run count, and the average is (10 + 15) /
// 2 = 12.5 minutes: the second failure ends before it starts, so it counts as a run and a failure
// but gives no duration.
TEST(PowerBiRefreshHealth, HistoryGivesRunsFailuresStateAndAverage) {
    struct Case {
        std::string name;
        std::string history;
        TextMap expected;
    };
    // The last run shows the finished run's end, or its start when no end is given, and then no
    // "health.updated" is expected. A record without a status counts as running. A run of zero
    // minutes still enters the average, as "0.0", while a history without any measurable run has
    // no average at all.
    const std::vector<Case> cases{
        {"running first, then a success and two failures",
         R"([{"status": "Unknown", "startTime": "2024-05-02T06:00:00Z"},
             {"status": "Completed", "startTime": "2024-05-01T06:00:00Z", "endTime": "2024-05-01T06:10:00Z"},
             {"status": "Failed", "startTime": "2024-04-30T06:00:00Z", "endTime": "2024-04-30T06:15:00Z"},
             {"status": "Failed", "startTime": "2024-04-29T06:03:00Z", "endTime": "2024-04-29T06:00:00Z"}])",
         {{"health.runs", "3"},
          {"health.failures", "2"},
          {"health.running", "refreshing now"},
          {"health.last_state", "SUCCEEDED"},
          {"health.last_run", "2024-05-01 06:10"},
          {"health.avg_minutes", "12.5"},
          {"health.updated", "2024-05-01 06:10"},
          {"health.status", "warning"}}},
        {"all running",
         R"([{"startTime": "x"}, {"status": "InProgress"}])",
         {{"health.runs", "0"}, {"health.failures", "0"}, {"health.running", "refreshing now"}}},
        {"latest failed with an error code only",
         R"([{"status": "Failed", "startTime": "2024-05-01T06:00:00Z",
              "serviceExceptionJson": "{\"errorCode\":\"ModelRefresh_ShortMessage_ProcessingError\"}"}])",
         {{"health.runs", "1"},
          {"health.failures", "1"},
          {"health.last_state", "FAILED"},
          {"health.last_run", "2024-05-01 06:00"},
          {"health.error", "ModelRefresh_ShortMessage_ProcessingError"},
          {"health.status", "failed"}}},
        {"latest success without end time",
         R"([{"status": "Completed", "startTime": "2024-05-02T06:00:00Z"},
             {"status": "Completed", "startTime": "2024-05-01T06:00:00Z", "endTime": "2024-05-01T06:00:00Z"}])",
         {{"health.runs", "2"},
          {"health.failures", "0"},
          {"health.last_state", "SUCCEEDED"},
          {"health.last_run", "2024-05-02 06:00"},
          {"health.avg_minutes", "0.0"},
          {"health.status", "ok"}}},
        {"failure text that is no JSON",
         R"([{"status": "Error", "serviceExceptionJson": "boom"}])",
         {{"health.runs", "1"},
          {"health.failures", "1"},
          {"health.last_state", "FAILED"},
          {"health.error", "boom"},
          {"health.status", "failed"}}},
        {"empty", "[]", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(health_of(c.history), c.expected) << c.name;
}

// Times come out sorted whatever their input order, and the earliest becomes "schedule.at";
// "schedule.times" appears only for more than one time. Missing days read as daily and a missing
// zone as UTC. A schedule that is switched off leaves only its text, without "schedule.at", and
// one without times writes nothing.
TEST(PowerBiRefreshHealth, ConfiguredScheduleReadsDaysTimesAndZone) {
    struct Case {
        std::string schedule;
        TextMap expected;
    };
    const std::vector<Case> cases{
        {R"({"days": ["Monday","Tuesday","Wednesday","Thursday","Friday"], "times": ["07:00"]})",
         {{"schedule", "Mon\u2013Fri at 07:00 (UTC)"}, {"schedule.at", "07:00"}, {"schedule.tz", "UTC"}}},
        {R"({"days": ["Saturday","Sunday"], "times": ["18:00","06:00"], "localTimeZoneId": "W. Europe Standard Time"})",
         {{"schedule", "Sat, Sun at 06:00, 18:00 (W. Europe Standard Time)"},
          {"schedule.at", "06:00"},
          {"schedule.tz", "W. Europe Standard Time"},
          {"schedule.times", "06:00,18:00"}}},
        {R"({"times": ["09:00","01:00","02:00","03:00","04:00","05:00"]})",
         {{"schedule", "Daily, 6 times from 01:00 (UTC)"},
          {"schedule.at", "01:00"},
          {"schedule.tz", "UTC"},
          {"schedule.times", "01:00,02:00,03:00,04:00,05:00,09:00"}}},
        {R"({"enabled": false, "times": ["01:00","02:00"]})", {{"schedule", "Scheduled refresh off"}}},
        {R"({"enabled": true, "times": []})", {}},
        {R"({"days": ["Monday"]})", {}},
    };
    for (const Case& c : cases) {
        model::BoxedTextMap properties;
        write_configured_schedule(properties, Value::parse(c.schedule));
        EXPECT_EQ(properties.map(), c.expected) << c.schedule;
    }
}

TEST(PowerBiRefreshHealth, ObservedScheduleOnlyWithoutAConfiguredTime) {
    // Three starts on consecutive days, all within a minute of 06:30, are close enough to be read
    // as one schedule.
    const Value history = Value::parse(R"([{"startTime": "2024-05-03T06:30:00Z"}, {"startTime": "2024-05-02T06:31:00Z"},
                                          {"startTime": "2024-05-01T06:29:00Z"}])");
    // The text alone does not count as a configured time: "schedule.at" is absent, so the observed
    // schedule replaces it and keeps the fact that the refresh is off as a suffix.
    model::BoxedTextMap off{{"schedule", "Scheduled refresh off"}};
    powerbi_refresh_schedule(off, history);
    EXPECT_TRUE(off.at("schedule").ends_with(" (scheduled refresh off: started by a pipeline or by hand)"))
        << off.at("schedule");
    EXPECT_EQ(off.at("schedule.observed"), "true");

    // With "schedule.at" present the history must change nothing, so the whole map is compared
    // with a copy taken before the call.
    model::BoxedTextMap configured{{"schedule", "Daily at 07:00 (UTC)"}, {"schedule.at", "07:00"}};
    const model::BoxedTextMap before = configured;
    powerbi_refresh_schedule(configured, history);
    EXPECT_TRUE(configured == before);

    // A single start shows no pattern, so nothing is written.
    model::BoxedTextMap few;
    powerbi_refresh_schedule(few, Value::parse(R"([{"startTime": "2024-05-03T06:30:00Z"}])"));
    EXPECT_TRUE(few.empty());
}

TEST(PowerBiDataSources, InstanceBecomesServerDatabaseOrPath) {
    struct Case {
        std::string instance;
        // Empty in two situations: no element is expected, or the id is left unchecked, as for the
        // Analysis Services row. An empty technology marks the first.
        std::optional<std::string> id;
        std::string name;
        std::string technology;
    };
    const std::vector<Case> cases{
        {R"({"datasourceType": "Sql", "connectionDetails": {"server": "tcp:Srv01,1433", "database": "Sales"}})",
         "sqldb:srv01/sales", "Sales", "SQL Server database"},
        {R"({"datasourceType": "Snowflake", "connectionDetails": {"server": "acme.snowflakecomputing.com"}})",
         "host:acme.snowflakecomputing.com", "acme", "Snowflake"},
        {R"({"datasourceType": "Oracle", "connectionDetails": {"server": "10.1.2.3"}})", "host:10.1.2.3", "10.1.2.3",
         "oracle"},
        {R"({"datasourceType": "PostgreSql", "connectionDetails": {"server": "192.168.10.20"}})", "host:192.168.10.20",
         "192.168.10.20", "postgresql"},
        {R"({"datasourceType": "AnalysisServices", "connectionDetails": {"server": "asazure://x.y", "database": "m"}})",
         std::nullopt, "", "Analysis Services"},
        {R"({"datasourceType": "File", "connectionDetails": {"path": "c:/data/a.csv"}})", "path:c:/data/a.csv", "",
         "File"},
        {R"({"datasourceType": "Exchange", "connectionDetails": {"server": "mail"}})", "host:mail", "mail", "Exchange"},
        {R"({"datasourceType": "Web", "connectionDetails": {}})", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        // A fresh accumulator for each case, so that the check for no elements is not upset by
        // earlier rows.
        merge::ImportAccumulator accumulator("Power BI");
        const auto id = powerbi_datasource_details(accumulator, Value::parse(c.instance));
        if (c.technology.empty()) {
            EXPECT_FALSE(id) << c.instance;
            EXPECT_TRUE(accumulator.elements.empty());
            continue;
        }
        // Must stop the test here, since the id is dereferenced below.
        ASSERT_TRUE(id) << c.instance;
        if (c.id) {
            EXPECT_EQ(*id, *c.id) << c.instance;
        }
        const model::Element& element = accumulator.elements.at(*id);
        if (!c.name.empty()) {
            EXPECT_EQ(element.name, c.name) << c.instance;
        }
        EXPECT_EQ(element.technology, c.technology) << c.instance;
    }
}

} // namespace
} // namespace quav::core::powerbi
