#include "base/json/full_value.hpp"
#include "core/schedulers/openlineage_events.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quav::core::schedulers {
namespace {

using base::json::Value;
using Strings = std::vector<std::string>;

Value event(std::string_view type, std::string_view time, std::string_view run = "r1",
            std::string_view job = "daily_orders") {
    return Value{
        {"eventType", type},
        {"eventTime", time},
        {"run", {{"runId", run}}},
        {"job", {{"namespace", "airflow"}, {"name", job}}},
        {"inputs", Value::array({{{"namespace", "postgres://db.example.com:5432"}, {"name", "sales.public.orders"}}})},
        {"outputs", Value::array({{{"namespace", "s3://lake"}, {"name", "/daily/orders"}}})}};
}

const model::Element* element(const merge::ImportResult& result, std::string_view id) {
    for (const auto& candidate : result.elements)
        if (candidate.id == id) return &candidate;
    return nullptr;
}

std::string property(const merge::ImportResult& result, std::string_view id, std::string_view key) {
    const auto* found = element(result, id);
    if (found == nullptr) return "<no element>";
    const auto value = found->properties.find(key);
    return value == found->properties.end() ? "<none>" : std::string(value->second);
}

TEST(OpenLineageFile, EveryFileShapeGivesTheSameEventsAndOnlyEvents) {
    const Value first = event("START", "2024-05-01T10:00:00Z");
    const Value second = event("COMPLETE", "2024-05-01T10:30:00Z");
    const Value no_job = Value{{"eventType", "START"}, {"producer", "x"}};
    struct Case {
        const char* shape;
        std::string text;
    };
    const Case cases[] = {
        {"array", Value::array({first, no_job, second}).dump()},
        {"events member", Value{{"events", {first, no_job, second}}}.dump()},
        {"json lines with noise",
         first.dump() + "\r\n\nnot json {\n" + Value{{"job", "text"}}.dump() + "\n" + second.dump() + "\n"},
    };
    for (const auto& [shape, text] : cases)
        EXPECT_EQ(parse_openlineage_file(text), (std::vector<Value>{first, second})) << shape;
    EXPECT_EQ(parse_openlineage_file(first.dump(2)), std::vector<Value>{first}) << "one pretty-printed event";
    // Nothing of these is an event, so none is counted as one.
    EXPECT_TRUE(parse_openlineage_file(Value::array({no_job, no_job}).dump()).empty());
    EXPECT_TRUE(parse_openlineage_file(R"({"events": []})").empty());
    EXPECT_TRUE(parse_openlineage_file("").empty());
}

TEST(OpenLineageRuns, RunStepsPickFinishedAndCompletedRuns) {
    const std::vector<OlRun> runs = {
        {.start = 100, .end = 190, .state = "COMPLETE"},         {.start = 200, .end = 100, .state = "COMPLETE"},
        {.start = std::nullopt, .end = 50, .state = "COMPLETE"}, {.start = 300, .end = 400, .state = "FAIL"},
        {.start = 10, .end = 20, .state = "complete"},           {.start = 500, .end = std::nullopt, .state = ""}};
    EXPECT_EQ(finished_runs(runs).size(), 4U);
    EXPECT_EQ(completed_run_minutes(runs), std::vector<double>{1.5});
    EXPECT_EQ(run_start_times(runs), (std::vector<std::int64_t>{100, 200, 300, 10, 500}));
}

TEST(OpenLineageImport, RunHealthFollowsTheRunsOfEachJob) {
    struct Case {
        const char* what;
        std::vector<Value> events;
        Strings expected; // runs, failures, avg_minutes, last_state, status
    };
    const Case cases[] = {
        {"a thirty-minute run",
         {event("START", "2024-05-01T10:00:00Z"), event("complete", "2024-05-01T10:30:00Z")},
         {"1", "0", "30.0", "SUCCEEDED", "ok"}},
        {"the end before the start in the input",
         {event("COMPLETE", "2024-05-01T10:30:00Z"), event("START", "2024-05-01T10:00:00Z")},
         {"1", "0", "30.0", "SUCCEEDED", "ok"}},
        {"no start: finished, no duration",
         {event("COMPLETE", "2024-05-01T10:30:00Z")},
         {"1", "0", "<none>", "SUCCEEDED", "ok"}},
        {"an end before its start adds no duration",
         {event("START", "2024-05-01T11:00:00Z"), event("COMPLETE", "2024-05-01T10:30:00Z")},
         {"1", "0", "<none>", "SUCCEEDED", "ok"}},
        {"the later terminal event in the input decides",
         {event("START", "2024-05-01T10:00:00Z"), event("COMPLETE", "2024-05-01T10:30:00Z"),
          event("FAIL", "2024-05-01T10:20:00Z")},
         {"1", "1", "<none>", "FAILED", "failed"}},
        {"the last run by start time decides",
         {event("START", "2024-05-02T10:00:00Z", "b"), event("ABORT", "2024-05-02T10:05:00Z", "b"),
          event("START", "2024-05-01T10:00:00Z", "a"), event("COMPLETE", "2024-05-01T10:06:00Z", "a")},
         {"2", "1", "6.0", "FAILED", "failed"}},
        {"runs only started, or without a run id or readable time",
         {event("START", "2024-05-01T10:00:00Z"), event("COMPLETE", "2024-05-01T10:30:00Z", ""),
          event("COMPLETE", "yesterday")},
         {"<none>", "<none>", "<none>", "<none>", "<none>"}},
    };
    for (const auto& [what, events, expected] : cases) {
        const auto result = import_openlineage_events(events);
        const std::string job = "ol:job:airflow/daily_orders";
        EXPECT_EQ((Strings{property(result, job, "health.runs"), property(result, job, "health.failures"),
                           property(result, job, "health.avg_minutes"), property(result, job, "health.last_state"),
                           property(result, job, "health.status")}),
                  expected)
            << what;
    }
}

TEST(OpenLineageImport, StartsOfThreeRunsGiveAnObservedSchedule) {
    std::vector<Value> events;
    for (int day = 1; day <= 3; ++day)
        events.push_back(event("START", fmt::format("2024-05-0{}T06:30:00Z", day), fmt::format("run{}", day)));
    auto result = import_openlineage_events(events);
    EXPECT_EQ(property(result, "ol:job:airflow/daily_orders", "schedule.observed"), "true");
    EXPECT_NE(property(result, "ol:job:airflow/daily_orders", "schedule"), "<none>");
    events.pop_back();
    result = import_openlineage_events(events);
    EXPECT_EQ(property(result, "ol:job:airflow/daily_orders", "schedule"), "<none>");
}

TEST(OpenLineageImport, JobsDatasetsAndFlowsFromTheEvents) {
    Value first = event("START", "2024-05-01T10:00:00Z");
    first["job"]["facets"] = {{"jobType", {{"integration", "SPARK"}}}};
    first["inputs"][0]["facets"] = {
        {"schema", {{"fields", Value::array({{{"name", "id"}, {"type", "int"}}, {{"name", "note"}}})}}}};
    Value second = event("COMPLETE", "2024-05-01T10:30:00Z", "r1", "Daily_Orders");
    second["job"]["namespace"] = "AIRFLOW";
    second["job"]["facets"] = {{"jobType", {{"integration", "AIRFLOW"}}}};
    const Value nameless = Value{{"job", {{"namespace", "x"}}}};
    const auto result = import_openlineage_events(std::vector<Value>{first, second, nameless});

    // Names differing only in case are one job; the first event's integration names it.
    const auto* job = element(result, "ol:job:airflow/daily_orders");
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->kind, model::ElementKind::pipeline);
    EXPECT_EQ(job->name, "daily_orders");
    EXPECT_EQ(job->technology, "SPARK job");
    EXPECT_EQ(job->properties.at("openlineage.namespace"), "airflow");

    const std::string table = "sqlobj:db.example.com/sales.public.orders";
    ASSERT_NE(element(result, table), nullptr);
    ASSERT_EQ(element(result, table)->columns.size(), 2U);
    EXPECT_EQ(element(result, table)->columns[0].data_type, "int");
    EXPECT_EQ(element(result, table)->columns[1].data_type, "");
    EXPECT_TRUE(element(result, table)->columns[1].nullable);
    ASSERT_NE(element(result, "path:s3://lake/daily/orders"), nullptr);

    ASSERT_EQ(result.relationships.size(), 2U);
    EXPECT_EQ(result.relationships[0].source, "ol:job:airflow/daily_orders");
    EXPECT_EQ(result.relationships[0].target, "path:s3://lake/daily/orders");
    EXPECT_EQ(result.relationships[1].source, table);
    EXPECT_EQ(result.relationships[1].properties.at("evidence"),
              "OpenLineage 2024-05-01T10:00:00Z; OpenLineage 2024-05-01T10:30:00Z");
    EXPECT_EQ(result.relationships[1].technology, "OpenLineage");
    EXPECT_EQ(result.source, "openlineage");
    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].viewpoint, vocabulary::Viewpoint::data_lineage);
    EXPECT_EQ(result.views[0].element_ids,
              (Strings{"ol:job:airflow/daily_orders", "path:s3://lake/daily/orders", table}));
}

TEST(OpenLineageImport, DatasetsLandOnThePlatformTheirNamespaceNames) {
    struct Case {
        const char* name_space;
        const char* name;
        const char* id;
    };
    const Case cases[] = {
        {"postgres://db.example.com:5432", "sales.public.orders", "sqlobj:db.example.com/sales.public.orders"},
        // The password in a namespace names no server.
        {"postgres://etl:s3cret@db.example.com:5432", "sales.public.orders",
         "sqlobj:db.example.com/sales.public.orders"},
        {"mssql://sql1.corp", "dbo.orders", "sqlobj:sql1.corp/default.dbo.orders"},
        {"SQLServer://sql1.corp", "dbo.orders", "path:SQLServer://sql1.corp/dbo.orders"},
        {"bigquery", "proj.sales.orders", "sqlobj:bigquery.googleapis.com/proj.sales.orders"},
        {"bigquery", "sales.orders", "path:bigquery/sales.orders"},
        {"snowflake://xy12345", "DB.PUBLIC.ORDERS", "sqlobj:xy12345.snowflakecomputing.com/db.public.orders"},
        {"snowflake://xy12345", "PUBLIC.ORDERS", "path:snowflake://xy12345/PUBLIC.ORDERS"},
        {"kafka://broker:9092", "orders", "kafka:broker:9092/orders"},
        {"dbfs", "main.sales.orders", "path:dbfs/main.sales.orders"},
        {"databricks://adb-1.azuredatabricks.net", "main.sales.orders", "uc:main.sales.orders"},
        {"s3://lake/", "/raw/orders", "path:s3://lake/raw/orders"},
        {"ftp://etl:s3cret@files.example.com/in", "orders.csv", "path:ftp://files.example.com/in/orders.csv"},
        {"abfss://raw@acct.dfs.core.windows.net", "orders", "path:abfss://raw@acct.dfs.core.windows.net/orders"},
        {"", "abfss://c@acct.dfs.core.windows.net/x", "path:abfss://c@acct.dfs.core.windows.net/x"},
    };
    for (const auto& [name_space, name, id] : cases) {
        Value one = event("START", "2024-05-01T10:00:00Z");
        one["inputs"] = Value::array({{{"namespace", name_space}, {"name", name}}});
        const auto result = import_openlineage_events(std::vector<Value>{one});
        EXPECT_NE(element(result, id), nullptr) << name_space << " " << name;
        for (const auto& found : result.elements)
            for (const auto& [key, value] : found.properties) EXPECT_EQ(value.find("s3cret"), std::string::npos) << key;
    }
}

TEST(OpenLineageImport, ColumnLineageRecordsCopiedColumnsOnce) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) +
                     "/tests/fixtures/openlineage/ColumnLineageDatasetFacet-test-1.json");
    const Value facet = Value::parse(in);
    Value one = event("COMPLETE", "2024-05-01T10:30:00Z");
    one["inputs"] = Value::array();
    one["outputs"] =
        Value::array({{{"namespace", "snowflake://acct.eu"}, {"name", "DB.PUBLIC.OFFERS"}, {"facets", facet}}});
    const auto result = import_openlineage_events(std::vector<Value>{one, one});

    const std::string output = "sqlobj:acct.eu/db.public.offers";
    // Join keys only steer the output (INDIRECT): no copies, and no pairs for CUSTOMERS.ID.
    EXPECT_EQ(property(result, output, "lineage.columns.path:SnowflakeOpenLineage/DISCOUNTS"),
              "AMOUNT_OFF>AMOUNT_OFF,ENDS_AT>ENDS_AT,STARTS_AT>STARTS_AT");
    EXPECT_EQ(property(result, output, "lineage.columns.path:SnowflakeOpenLineage/CUSTOMERS"), "NAME>NAME");
    // Datasets named only in column lineage are imported but not shown.
    ASSERT_NE(element(result, "path:SnowflakeOpenLineage/DISCOUNTS"), nullptr);
    EXPECT_EQ(result.views[0].element_ids, (Strings{"ol:job:airflow/daily_orders", output}));
}

TEST(OpenLineageImport, TheViewListsTheFirstSixHundredIdsInOrder) {
    Value one = event("START", "2024-05-01T10:00:00Z");
    one["inputs"] = Value::array();
    one["outputs"] = Value::array();
    for (int index = 0; index < 700; ++index)
        one["inputs"].push_back({{"namespace", "s3://b"}, {"name", fmt::format("t{:03}", index)}});
    const auto result = import_openlineage_events(std::vector<Value>{one});
    EXPECT_EQ(result.elements.size(), 701U);
    ASSERT_EQ(result.views[0].element_ids.size(), 600U);
    EXPECT_EQ(result.views[0].element_ids.front(), "ol:job:airflow/daily_orders");
    EXPECT_EQ(result.views[0].element_ids.back(), "path:s3://b/t598");
}

} // namespace
} // namespace quav::core::schedulers
