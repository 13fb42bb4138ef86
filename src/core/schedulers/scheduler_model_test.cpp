/*
 * Checks that a filled SchedulerImport turns into the expected elements, relationships, properties
 * and view, and checks the helpers the header exposes beside the builder. Tests of the builder
 * hand it one or more jobs, mostly through airflow(), then look the outcome up by full id with
 * element() and relationship(). Ids are spelled out as literals, so a change in how they are
 * lower-cased or joined shows up here. Each test makes its own input and result, so the tests
 * share no state and can run in any order.
 */
#include "core/schedulers/scheduler_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quav::core::schedulers {
namespace {

using model::ElementKind;
using vocabulary::RelKind;

// Throws when the id is absent, so the test fails with the id in the message instead of reading
// past the end. The reference points into result.elements, so the result must be a named variable
// that outlives it, not a temporary.
const model::Element& element(const merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.elements, id, &model::Element::id);
    if (found == result.elements.end()) throw std::runtime_error("no element " + std::string(id));
    return *found;
}

// Returns the first match on source, target and kind, or null, which the caller has to assert on.
// The pointer reaches into result.relationships and is valid only as long as the result. A
// duplicate goes unseen here, so a test that cares about duplicates has to count.
const merge::ImportRelationship* relationship(const merge::ImportResult& result, std::string_view source,
                                              std::string_view target, RelKind kind) {
    for (const auto& line : result.relationships)
        if (line.source == source && line.target == target && line.kind == kind) return &line;
    return nullptr;
}

std::string property(const model::Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    return found == element.properties.end() ? "<none>" : std::string(found->second);
}

// n * kDay + kSixThirty is 06:30 UTC on day n after the epoch, so runs built this way start at the
// same time each day.
constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kSixThirty = 6 * 3600 + 30 * 60;

// The system is written in mixed case, which lets tests see ids lower-cased (airflow.acme:8080)
// while names keep the given spelling. With an empty default_namespace, dataset references resolve
// from their own text alone.
SchedulerImport airflow(std::vector<SchedulerJob> jobs) {
    return {.tool = "airflow", .label = "Airflow", .system = "Airflow.Acme:8080", .default_namespace = {},
            .jobs = std::move(jobs)};
}

// The shape every source ends in: the system, its jobs, their run health and observed schedule.
TEST(SchedulerModel, BuildsTheSystemJobsRunHealthAndObservedSchedule) {
    SchedulerJob load{.key = "Load", .name = "Load orders", .description = "Nightly"};
    // Two runs of 10 and 14 minutes, one failure that ran longest, one still running.
    load.runs = {{.started = kSixThirty, .ended = kSixThirty + 600, .ok = true},
                 {.started = kDay + kSixThirty, .ended = kDay + kSixThirty + 840, .ok = true},
                 {.started = 2 * kDay + kSixThirty, .ended = 2 * kDay + kSixThirty + 3000, .ok = false},
                 {.started = 3 * kDay + kSixThirty, .ended = std::nullopt, .ok = std::nullopt}};
    // The source brings its own health.status. Because finished runs exist, the computed status
    // replaces it, while owner passes through untouched.
    load.properties = {{"health.status", "stale"}, {"owner", "ops"}};
    // The stated run time ends in schedule.minutes and stays apart from the mean measured from the
    // runs: 7.5 against 12.0 below.
    load.minutes = 7.5;
    const auto result = build_scheduler_model(airflow({std::move(load)}));

    const auto& system = element(result, "sched:airflow:airflow.acme:8080");
    EXPECT_EQ(system.kind, ElementKind::application);
    EXPECT_EQ(system.name, "Airflow (Airflow.Acme:8080)");
    EXPECT_EQ(system.description, "Jobs scheduled in Airflow (Airflow.Acme:8080).");

    const auto& job = element(result, "sched:airflow:airflow.acme:8080/load");
    EXPECT_EQ(job.kind, ElementKind::pipeline);
    EXPECT_EQ(job.technology, "Airflow job");
    EXPECT_EQ(job.parent, system.id);
    EXPECT_EQ(property(job, "airflow.job"), "Load");
    EXPECT_EQ(property(job, "owner"), "ops");
    // Three of the four runs have an outcome; the one with ok unset counts neither as a run nor as
    // a failure.
    EXPECT_EQ(property(job, "health.runs"), "3");
    EXPECT_EQ(property(job, "health.failures"), "1");
    // (600 + 840) / 2 = 720 seconds, or 12.0 minutes. Only successful runs enter the mean; with
    // the failed run's 3000 seconds it would be 24.7.
    EXPECT_EQ(property(job, "health.avg_minutes"), "12.0");
    // The day 2 run decides, being the latest with an outcome; the day 3 run started later but has
    // not finished.
    EXPECT_EQ(property(job, "health.last_state"), "FAILED");
    EXPECT_EQ(property(job, "health.status"), "failed");
    EXPECT_EQ(property(job, "schedule.minutes"), "7.5");
    // Observed from all four starts, the running one included.
    EXPECT_EQ(property(job, "schedule.observed"), "true");
    EXPECT_NE(property(job, "schedule").find("seen in 4 runs"), std::string::npos) << property(job, "schedule");

    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].id, "sched-view:airflow:airflow.acme:8080");
    EXPECT_EQ(result.views[0].name, "Airflow jobs: Airflow.Acme:8080");
    EXPECT_EQ(result.views[0].viewpoint, vocabulary::Viewpoint::data_lineage);
    EXPECT_EQ(result.views[0].element_ids, (std::vector<std::string>{system.id, job.id}));
    EXPECT_EQ(result.source, "airflow");
    EXPECT_EQ(result.scope_ids, std::vector<std::string>{system.id});
}

// Each case builds a single job and compares only the properties it lists, so a case says nothing
// about the keys it leaves out.
TEST(SchedulerModel, RunHealthEdges) {
    struct Case {
        const char* what;
        std::vector<JobRun> runs;
        // True gives the job the text schedule "Daily" before the build; false leaves the schedule
        // to what the runs show.
        bool with_schedule;
        std::optional<double> minutes;
        std::map<std::string, std::string> expected; // "<none>" for a key that must be absent
    };
    // The untimed success comes last in its list yet does not set last_state, and it has no
    // duration; the timed run failed, so no mean exists. In the last case the first run lasts 400
    // - 1000 = -600 seconds and is dropped, leaving 120 seconds, or 2.0 minutes; averaging both
    // would give -4.0. Minutes of 0, -3 and NaN write no schedule.minutes, while 20 is written
    // without decimals.
    const std::vector<Case> cases{
        {"no runs", {}, false, std::nullopt,
         {{"health.runs", "<none>"}, {"schedule.observed", "<none>"}, {"health.status", "kept"}}},
        {"two starts are too few to observe",
         {{.started = 100, .ended = 200, .ok = true}, {.started = 300, .ended = 400, .ok = true}}, false, 0.0,
         {{"schedule.observed", "<none>"}, {"schedule.minutes", "<none>"}, {"health.runs", "2"}}},
        {"unfinished runs only",
         {{.started = kSixThirty, .ended = {}, .ok = {}}, {.started = kDay + kSixThirty, .ended = {}, .ok = {}},
          {.started = 2 * kDay + kSixThirty, .ended = {}, .ok = {}}},
         false, -3.0,
         {{"health.runs", "<none>"}, {"health.last_state", "<none>"}, {"health.status", "kept"},
          {"schedule.observed", "true"}, {"schedule.minutes", "<none>"}}},
        {"equal ends: the later run decides",
         {{.started = 10, .ended = 500, .ok = false}, {.started = 20, .ended = 500, .ok = true}}, true, 20.0,
         {{"health.last_state", "SUCCEEDED"}, {"health.status", "ok"}, {"schedule.observed", "<none>"},
          {"schedule.minutes", "20"}}},
        {"a run without times ranks below one with a time",
         {{.started = 10, .ended = 20, .ok = false}, {.started = {}, .ended = {}, .ok = true}}, false,
         std::numeric_limits<double>::quiet_NaN(),
         {{"health.last_state", "FAILED"}, {"health.avg_minutes", "<none>"}, {"schedule.minutes", "<none>"}}},
        {"a negative duration is left out of the mean",
         {{.started = 1000, .ended = 400, .ok = true}, {.started = 0, .ended = 120, .ok = true}}, false, std::nullopt,
         {{"health.avg_minutes", "2.0"}}},
    };
    for (const Case& c : cases) {
        SchedulerJob job{.minutes = c.minutes, .key = "j", .name = "j", .runs = c.runs};
        // Every job starts with the status "kept". It survives where no run has finished and is
        // overwritten once one has, so it tells an untouched property from a computed one.
        job.properties = {{"health.status", "kept"}};
        if (c.with_schedule) job.schedule = schedule::text_schedule("Daily");
        const auto result = build_scheduler_model(airflow({std::move(job)}));
        const auto& built = element(result, "sched:airflow:airflow.acme:8080/j");
        for (const auto& [key, value] : c.expected) EXPECT_EQ(property(built, key), value) << c.what << ": " << key;
    }
}

// Keys that differ only in case give the same job id, and the first job in source order supplies
// the element and its name.
TEST(SchedulerModel, JobsSharingAnIdAndThenRunsLinks) {
    std::vector<SchedulerJob> jobs(3);
    jobs[0] = {.key = "Load", .name = "first"};
    jobs[1] = {.key = "load", .name = "second", .reads = {"raw.events"}};
    // "LOAD" finds the job whose key is written "Load". "missing" names no job and "report" names
    // the job itself, so neither may add a link.
    jobs[2] = {.key = "report", .name = "report", .after = {"LOAD", "missing", "report"}};
    const auto result = build_scheduler_model(airflow(std::move(jobs)));
    const std::string prefix = "sched:airflow:airflow.acme:8080/";
    EXPECT_EQ(element(result, prefix + "load").name, "first");
    // The second job adds no element but still its data flow.
    EXPECT_NE(relationship(result, "dataset:raw.events", prefix + "load", RelKind::data_flow), nullptr);
    const auto* then_runs = relationship(result, prefix + "load", prefix + "report", RelKind::triggers);
    ASSERT_NE(then_runs, nullptr);
    EXPECT_EQ(then_runs->label, "then runs");
    EXPECT_EQ(then_runs->properties.at("evidence"), "Airflow dependency");
    EXPECT_EQ(then_runs->technology, "Airflow");
    // The count over the whole result proves that the unknown key and the self reference were
    // dropped, and that the two jobs sharing an id did not produce the link twice.
    EXPECT_EQ(std::ranges::count(result.relationships, RelKind::triggers, &merge::ImportRelationship::kind), 1);
}

TEST(SchedulerModel, DatasetReferences) {
    struct Case {
        std::string reference;
        std::string default_namespace;
        std::optional<std::string> id;
    };
    const std::vector<Case> cases{
        {"  ", "", std::nullopt},
        {"sales.orders", "", "dataset:sales.orders"},
        {" Sales.Orders ", "", "dataset:sales.orders"},
        {"snowflake://acme/db/schema/t", "", "sqlobj:acme.snowflakecomputing.com/db.schema.t"},
        {"postgres://db1:5432/shop/public/orders", "", "sqlobj:db1/shop.public.orders"},
        {"POSTGRES://db1/shop/public/orders", "", "path:POSTGRES://db1/shop.public.orders"},
        {"s3://bucket/raw/events.parquet", "", "path:s3://bucket/raw/events.parquet"},
        {"redshift://cluster.x | analytics.sales.orders", "", "sqlobj:cluster.x/analytics.sales.orders"},
        {"sales.orders", " postgres://db1 ", "sqlobj:db1/default.sales.orders"},
        {"main.sales.orders", "databricks://adb-1", "uc:main.sales.orders"},
        {"bigquery://x/proj/ds/t", "", "sqlobj:bigquery.googleapis.com/proj.ds.t"},
        {"orders", "kafka://broker:9092", "kafka:broker:9092/orders"},
        {"events", "s3://bucket/", "path:s3://bucket/events"},
    };
    for (const Case& c : cases) {
        // A fresh accumulator for each case, so elements added for one reference cannot affect how
        // the next resolves.
        merge::ImportAccumulator accumulator("Airflow");
        EXPECT_EQ(resolve_dataset_reference(accumulator, c.reference, c.default_namespace), c.id) << c.reference;
    }
    merge::ImportAccumulator accumulator("Airflow");
    const auto id = resolve_dataset_reference(accumulator, " Sales.Orders ", "");
    // The lookup needs the accumulator that resolved the reference, since that is where the
    // element was added. The name loses only its outer blanks and keeps its case, unlike the id.
    const auto* dataset = merge::find_import_element(accumulator, *id);
    EXPECT_EQ(dataset->name, "Sales.Orders");
    EXPECT_EQ(dataset->technology, "Dataset");
    EXPECT_EQ(dataset->kind, ElementKind::dataset);
}

TEST(SchedulerModel, LoadsAndFeedSystems) {
    SchedulerJob job{.key = "sync", .name = "Salesforce sync"};
    job.loads = {WarehouseTarget{.server = "Acme.snowflakecomputing.com", .technology = "Snowflake", .database = "RAW",
                                 .schema = "SALESFORCE"},
                 UnityCatalogTarget{.catalog = "Main", .schema = "Bronze"},
                 BigQueryTarget{.project = "proj", .dataset = "crm"}};
    job.systems = {FeedSystem{.key = "Salesforce", .name = "Salesforce", .technology = "Salesforce"}};
    const auto result = build_scheduler_model(
        {.tool = "fivetran", .label = "Fivetran", .system = "fivetran.com", .default_namespace = {}, .jobs = {job}});
    const std::string job_id = "sched:fivetran:fivetran.com/sync";
    // Same order as job.loads. The BigQuery target carries no server, so its schema is filed under
    // the fixed BigQuery host.
    const std::vector<std::string> schemas{"sqlschema:acme.snowflakecomputing.com/raw.salesforce", "uc:main.bronze",
                                           "sqlschema:bigquery.googleapis.com/proj.crm"};
    for (const std::string& schema : schemas) {
        const auto* load = relationship(result, job_id, schema, RelKind::data_flow);
        ASSERT_NE(load, nullptr) << schema;
        EXPECT_EQ(load->label, "loads");
        // The evidence joins the source's label and the job's name, not its key "sync".
        EXPECT_EQ(load->properties.at("evidence"), "Fivetran Salesforce sync");
    }
    // A load adds the containers above its schema too: the host for a warehouse or BigQuery, the
    // catalog for Unity Catalog.
    EXPECT_EQ(element(result, "host:acme.snowflakecomputing.com").kind, ElementKind::data_warehouse);
    EXPECT_EQ(element(result, "host:bigquery.googleapis.com").technology, "BigQuery");
    EXPECT_EQ(element(result, "uc:main.bronze").parent, "uc:main");
    EXPECT_EQ(element(result, "uc:main.bronze").properties.at("uc.full_name"), "main.bronze");
    // Data flows from the feed system into the job, so here the job is the target, where for loads
    // it is the source.
    EXPECT_NE(relationship(result, "system:salesforce", job_id, RelKind::data_flow), nullptr);
    EXPECT_EQ(element(result, "system:salesforce").kind, ElementKind::software_system);
}

TEST(SchedulerModel, TheViewListsTheFirst800IdsAndEveryElementIsImported) {
    std::vector<SchedulerJob> jobs;
    for (int at = 0; at < 900; ++at) jobs.push_back({.key = "job" + std::to_string(at), .name = "job"});
    const auto result = build_scheduler_model(airflow(std::move(jobs)));
    // The 900 jobs and the system itself: the limit applies to the view, not to the import.
    EXPECT_EQ(result.elements.size(), 901U);
    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].element_ids.size(), 800U);
    // The system takes the first of the 800 places, which leaves 799 for jobs, job0 to job798.
    EXPECT_EQ(result.views[0].element_ids.back(), "sched:airflow:airflow.acme:8080/job798");
}

TEST(SchedulerModel, IntervalSchedules) {
    // The largest unit that divides evenly is used: 4320 / 1440 is 3 days and 180 / 60 is 3 hours,
    // but 2940 is two days and an hour, so it reads as 49 hours, and 90 stays in minutes. Zero and
    // negative values give "Manual". A single day or hour drops the number; a single minute keeps
    // it.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "Manual"},          {-5, "Manual"},          {1440, "Every day"},  {4320, "Every 3 days"},
        {60, "Every hour"},     {180, "Every 3 hours"},  {1, "Every 1 minutes"}, {90, "Every 90 minutes"},
        {2880 + 60, "Every 49 hours"},
    };
    for (const auto& [minutes, text] : cases) {
        const auto schedule = interval_schedule(minutes);
        EXPECT_EQ(schedule.text, text) << minutes;
        // An interval tells how often a job runs, not at which moment, so neither a cron text nor
        // a time may be filled in.
        EXPECT_FALSE(schedule.cron.has_value());
        EXPECT_FALSE(schedule.at.has_value());
    }
}

TEST(SchedulerModel, DropOutputsFromInputs) {
    std::vector<std::string> inputs{"a", "b", "a", "c"};
    // Both occurrences of "a" have to go, not just the first, and "z", which is no input, changes
    // nothing.
    drop_outputs_from_inputs(inputs, {"a", "c", "z"});
    EXPECT_EQ(inputs, (std::vector<std::string>{"b"}));
}

} // namespace
} // namespace quav::core::schedulers
