/*
 * Runs the catalog sync and the stable id step against a fake workspace that answers over HTTP and
 * keeps the statements it was sent. A sync test seeds tables, lineage and names, builds options,
 * calls `dbx_sync_catalog`, then compares counts, warnings, progress texts and recorded
 * statements. The stable id tests go lower: they feed JSON text to the readers, or call
 * `apply_stable_ids` on elements built by hand. Several tests change the workspace and call again,
 * so what is seeded, cleared or counted between two calls matters.
 */
#include "app/connectors/databricks/dbx_sync.hpp"

#include "app/connectors/databricks/dbx_stable_ids.hpp"
#include "base/json/parse.hpp"

#include "support/databricks_workspace.hpp"
#include "support/fake_clock.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace quav::app::connectors::databricks {
namespace {

using core::databricks::SyncOptions;
using quav::testing::FakeClock;
using quav::testing::FakeColumn;
using quav::testing::FakeTable;
using quav::testing::FakeWorkspace;

// Two tables of main.sales with ids, a flow between them through job 42, and that job's name.
void seed(FakeWorkspace& workspace) {
    // The third value of a column comes back as its mapping id ("delta:1" for `id`), the fifth
    // value of a table is the time compared with `known_tables`, and the last is the table id
    // ("uc:t-orders"). Tests below repeat these values, so a change here has to be made there too.
    workspace.tables = {
        {"main",
         "sales",
         "orders",
         {{"id", "bigint", 1}, {"amount", "decimal(10,2)", 2}},
         "2024-05-01 10:00:00",
         "MANAGED",
         "t-orders"},
        {"main",
         "sales",
         "customers",
         {{"id", "bigint", 1}, {"name", "string", 2}},
         "2024-05-02 10:00:00",
         "MANAGED",
         "t-customers"},
    };
    // The "42" here has to equal the id in `name_rows`, since that is what ties the flow between
    // the two tables to a job with a name.
    workspace.lineage_rows = {{"main.sales.orders", "TABLE", std::nullopt, "main.sales.customers", "TABLE",
                               std::nullopt, "JOB", "42", "3", "2024-05-03 10:00:00"}};
    // One row, and none for a pipeline: the sync asks for job names and pipeline names in two
    // statements and counts the rows of both, which makes `named_entities` 1.
    workspace.name_rows = {{"JOB", "42", "Nightly load"}};
}

// Collects progress texts in the order they arrive. The fan-out reports from its worker threads,
// so additions go through the mutex; the tests read `texts` without it, after the call that
// reports has returned.
struct Progress {
    std::mutex mutex;
    std::vector<std::string> texts;
    // The returned function holds a pointer to this object, so the Progress must outlive the sync
    // that is given it.
    DbxProgress sink() {
        return [this](std::string_view text) {
            const std::lock_guard lock(mutex);
            // Copied into a string because the view may point at a temporary: the sync passes the
            // result of `fmt::format` straight to the callback.
            texts.emplace_back(text);
        };
    }
};

// `value()` throws when the client cannot be made, so a broken setup fails the test at once
// instead of showing up later as a failed sync.
DbxClient client_for(const FakeWorkspace& workspace) {
    return databricks_http_client(workspace.host(), base::Secret(std::string("t")),
                                  {.clock = std::make_shared<FakeClock>()})
        .value();
}

// Leaves the remaining options at their defaults, and the tests rely on those: 90 days of lineage,
// with columns, keys, names, job code, health and stable ids on, and column lineage off.
SyncOptions options_for(std::vector<std::string> catalogs) {
    SyncOptions options;
    options.warehouse_id = "wh1";
    options.scope.catalogs = std::move(catalogs);
    return options;
}

// Gives a pointer into `result`, valid as long as the result lives and its elements are not moved,
// or null when no element has the id. Callers that go on to read the element assert on null first.
const core::model::Element* element(const core::merge::ImportResult& result, std::string_view id) {
    for (const auto& e : result.elements)
        if (e.id == id) return &e;
    return nullptr;
}

// Counts the statements sent so far that contain `piece`, matching case exactly. A statement the
// workspace refused counts as well, and the record runs on over several syncs of one workspace.
std::size_t statements_reading(const FakeWorkspace& workspace, std::string_view piece) {
    const auto all = workspace.statements();
    return static_cast<std::size_t>(
        std::ranges::count_if(all, [&](const std::string& s) { return s.find(piece) != std::string::npos; }));
}

// The default path with one catalog. A stage then has a single statement, so the "done" texts have
// one possible order and the whole list of texts can be compared.
TEST(DbxSync, ReadsEveryStepInOrderAndCountsWhatItRead) {
    FakeWorkspace workspace;
    seed(workspace);
    Progress progress;
    const auto outcome = dbx_sync_catalog(client_for(workspace), options_for({"main"}), progress.sink());
    ASSERT_TRUE(outcome.has_value()) << fmt_core_error(outcome.error());

    const SyncStats& stats = outcome->stats;
    EXPECT_EQ(stats.tables, 2U);
    // Two tables of two columns each.
    EXPECT_EQ(stats.columns, 4U);
    EXPECT_EQ(stats.lineage_rows, 1U);
    EXPECT_EQ(stats.named_entities, 1U);
    // No steps were passed, so `jobs_stage` is empty and the jobs step is skipped even with
    // `include_job_code` on; that leaves both job counts at 0 and no text about it in the list
    // below.
    EXPECT_EQ(stats.jobs, 0U);
    EXPECT_EQ(stats.code_files, 0U);
    EXPECT_EQ(stats.health_rows, 0U);
    // The streamed `front()` is evaluated only when the check fails, which is when there is a
    // first warning to show.
    EXPECT_TRUE(stats.warnings.empty()) << stats.warnings.front();

    // The list fixes the order of steps. The "done" texts come from the fan-out, so they appear
    // for tables, columns and tags but not for the steps that run one statement directly. Stable
    // ids come last because they are written onto the elements that the mapping has just built.
    EXPECT_EQ(progress.texts, (std::vector<std::string>{
                                  "Reading tables from Unity Catalog…",
                                  "Reading tables: main done (1 of 1 catalogs)…",
                                  "Reading columns for 2 tables…",
                                  "Reading columns: main done (1 of 1 catalogs)…",
                                  "Reading column tags and masks…",
                                  "Reading tags and masks: main done (1 of 1 catalogs)…",
                                  "Reading 90 days of lineage from system.access.table_lineage…",
                                  "Reading primary and foreign keys…",
                                  "Looking up job and pipeline names…",
                                  "Reading freshness, usage, job runs and cost…",
                                  "Building the architecture model…",
                                  "Reading stable table and column ids (1 of 1 schemas)…",
                              }));

    // Element ids are "uc:" followed by catalog, schema and table name joined with dots; a table
    // id gets the same prefix in `key.stable_id`, while a column's id is prefixed with "delta:".
    const auto* orders = element(outcome->result, "uc:main.sales.orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->properties.at("key.stable_id"), "uc:t-orders");
    ASSERT_EQ(orders->columns.size(), 2U);
    EXPECT_EQ(orders->columns[0].details.at("stable_id"), "delta:1");
    EXPECT_EQ(outcome->result.source, "databricks");
}

// Covers the choice of tables whose columns are read: first none of the two, then one.
TEST(DbxSync, AnUnchangedRerunReadsNoColumnsAndSaysSo) {
    FakeWorkspace workspace;
    seed(workspace);
    SyncOptions options = options_for({"main"});
    // The times equal the seeded ones exactly, so `tables_needing_columns` returns nothing and the
    // column stage and the tags stage are both passed over.
    options.known_tables = {{"main.sales.orders", "2024-05-01 10:00:00"},
                            {"main.sales.customers", "2024-05-02 10:00:00"}};
    Progress progress;
    const auto outcome = dbx_sync_catalog(client_for(workspace), options, progress.sink());
    ASSERT_TRUE(outcome.has_value()) << fmt_core_error(outcome.error());
    EXPECT_EQ(statements_reading(workspace, "information_schema.columns"), 0U);
    EXPECT_EQ(statements_reading(workspace, "information_schema.column_tags"), 0U);
    EXPECT_EQ(outcome->stats.columns, 0U);
    ASSERT_FALSE(outcome->stats.warnings.empty());
    // With 0 of 2 tables to read the text takes the plural "tables", and the rest is 2 - 0 = 2.
    // This warning is added before the later steps run, so it stands at index 0 whatever they add.
    EXPECT_EQ(outcome->stats.warnings[0],
              "Columns read again for 0 changed or new tables of 2; the other 2 have not changed since the last sync "
              "(tick \u201cRe-read all columns\u201d to read them anyway).");
    // Checked before the second sync, because that one writes to the same `progress` and does
    // announce the tags step.
    EXPECT_EQ(std::ranges::count(progress.texts, std::string("Reading column tags and masks…")), 0);

    // One table changed: only its columns are read, and the warning speaks of one table.
    workspace.tables[1].last_altered = "2024-06-01 00:00:00";
    // `options` still holds the old times, so `customers` now differs and `orders` does not. One
    // key against two tables makes the sync build its batches from the changed table instead of
    // using the batches of the whole scope.
    const auto again = dbx_sync_catalog(client_for(workspace), options, progress.sink());
    ASSERT_TRUE(again.has_value());
    // The two columns of `customers`; those of `orders` are not read again.
    EXPECT_EQ(again->stats.columns, 2U);
    EXPECT_EQ(again->stats.warnings[0],
              "Columns read again for 1 changed or new table of 2; the other 1 have not changed since the last sync "
              "(tick \u201cRe-read all columns\u201d to read them anyway).");
}

// Table lineage is a step the sync cannot do without, so its failure ends the sync although tables
// and columns were read before it.
TEST(DbxSync, EndsWithTheLineageMessageOnceWhenLineageCannotBeRead) {
    FakeWorkspace workspace;
    seed(workspace);
    // The first text picks the statements to fail by what they contain, the second is the message
    // they fail with.
    workspace.fail_when = {{"system.access.table_lineage", "[INSUFFICIENT_PERMISSIONS] no SELECT"}};
    const auto outcome = dbx_sync_catalog(client_for(workspace), options_for({"main"}), [](std::string_view) {});
    ASSERT_FALSE(outcome.has_value());
    // The service's message is already an error of kind Sql, so the sync reuses its bare detail.
    // Wrapping the formatted error instead would put "SQL failed: " in front twice.
    EXPECT_EQ(fmt_core_error(outcome.error()),
              "SQL failed: [INSUFFICIENT_PERMISSIONS] no SELECT. Lineage needs the system.access schema enabled and "
              "SELECT on system.access.table_lineage.");
}

// Failures in three optional steps at once: the sync must still succeed and give one warning for
// each.
TEST(DbxSync, TurnsOptionalFailuresIntoWarningsAndGoesOn) {
    FakeWorkspace workspace;
    seed(workspace);
    // The quoted `'usage.reads'` singles out the table usage statement among the four health
    // statements, so the other three still run.
    workspace.fail_when = {{"system.lakeflow.jobs", "no lakeflow"},
                           {"system.information_schema.table_constraints", "no keys"},
                           {"'usage.reads'", "no usage"}};
    SyncOptions options = options_for({"main"});
    // The stable id step adds to the same list of warnings; with it off, the list can be compared
    // whole.
    options.stable_ids = false;
    const auto outcome = dbx_sync_catalog(client_for(workspace), options, [](std::string_view) {});
    ASSERT_TRUE(outcome.has_value()) << fmt_core_error(outcome.error());
    // The warnings follow the order of the steps, not the order of `fail_when`: keys, then names,
    // then health. The failed job lookup does not stop the pipeline lookup after it, which adds no
    // warning.
    EXPECT_EQ(outcome->stats.warnings,
              (std::vector<std::string>{"Could not read key constraints (SQL failed: no keys).",
                                        "Could not read job names (SQL failed: no lakeflow); showing ids instead.",
                                        "Could not read table usage (SQL failed: no usage)."}));
}

// Five catalogs against `kStatementsAtOnce` = 4 make two rounds: four statements together, then
// the fifth once the results of those four have been collected.
TEST(DbxSync, RunsCatalogsFourAtATimeAndJoinsThemInOrder) {
    FakeWorkspace workspace;
    for (const std::string catalog : {"e", "d", "c", "b", "a"})
        workspace.tables.push_back({catalog, "s", "t", {{"id"}}});
    SyncOptions options = options_for({"e", "d", "c", "b", "a"});
    options.stable_ids = false;
    Progress progress;
    const auto outcome = dbx_sync_catalog(client_for(workspace), options, progress.sink());
    ASSERT_TRUE(outcome.has_value()) << fmt_core_error(outcome.error());
    const auto& result = outcome->result;
    EXPECT_NE(element(result, "uc:a.s.t"), nullptr);
    // The colon matters: "Reading tables from Unity Catalog…" announces the stage and must not be
    // counted with the five "done" texts.
    EXPECT_EQ(
        std::ranges::count_if(progress.texts, [](const std::string& t) { return t.starts_with("Reading tables: "); }),
        5);
    // Catalogs finish in any order: each is named once, and the count runs 1 to 5 as they do.
    std::vector<std::string> done;
    // Keeps the order of arrival, which the check on the running count below depends on.
    for (const std::string& text : progress.texts)
        if (text.starts_with("Reading tables: ")) done.push_back(text);
    // The pattern stops at "done (", so the catalog's name is checked here apart from its place in
    // the count, which differs from run to run.
    for (const std::string catalog : {"a", "b", "c", "d", "e"})
        EXPECT_EQ(
            std::ranges::count_if(
                done, [&](const std::string& t) { return t.starts_with("Reading tables: " + catalog + " done ("); }),
            1)
            << catalog;
    // Holds because the fan-out raises its count and calls `progress` under one lock; with the
    // call outside it, "2 of 5" could arrive before "1 of 5". The count also lives outside the
    // loop over rounds, so the fifth catalog reads 5 and does not start at 1 again.
    for (std::size_t at = 0; at < done.size(); ++at)
        EXPECT_TRUE(done[at].ends_with(fmt::format("done ({} of 5 catalogs)…", at + 1))) << done[at];
    // The leading backtick closes a quoted catalog name, so this counts the tables statements sent
    // per catalog: five, with none read twice.
    EXPECT_EQ(statements_reading(workspace, "`.information_schema.tables"), 5U);
}

// Covers the second attempt of `per_catalog_stage`. A key such as "main.s1.a" loses "main." and is
// cut at the next dot, giving schema "s1", and the statement is then built once for each schema
// found that way.
TEST(DbxSync, ReadsATooLargeCatalogAgainSchemaBySchema) {
    FakeWorkspace workspace;
    workspace.tables = {{"main", "s1", "a", {{"c1"}, {"c2"}, {"c3"}}}, {"main", "s2", "b", {{"c1"}, {"c2"}, {"c3"}}}};
    workspace.inline_limit = 300; // the catalog's six column rows are over it, each schema's three are not
    SyncOptions options = options_for({"main"});
    options.stable_ids = false;
    const auto outcome = dbx_sync_catalog(client_for(workspace), options, [](std::string_view) {});
    ASSERT_TRUE(outcome.has_value()) << fmt_core_error(outcome.error());
    // Three columns from s1 and three from s2; the refused first reading adds nothing to the
    // total.
    EXPECT_EQ(outcome->stats.columns, 6U);
    // One statement for the whole catalog, which is refused, then one for each of the two schemas.
    EXPECT_EQ(statements_reading(workspace, "information_schema.columns"), 3U);
}

// The scope is validated before the first progress text and the first statement, so a bad one
// costs no request.
TEST(DbxSync, RefusesABadScopeBeforeAnyStatement) {
    FakeWorkspace workspace;
    struct Case {
        SyncOptions options;
        std::string expected;
    };
    // No catalog, no window beyond the limit and no bad name: one fault per case, so each message
    // has a single cause. 366 is the first number of days past the limit of 365.
    SyncOptions none = options_for({});
    SyncOptions long_window = options_for({"main"});
    long_window.scope.days = 366;
    SyncOptions bad_name = options_for({"bad name"});
    for (const Case& c : std::vector<Case>{{none, "choose at least one catalog, schema or table"},
                                           {long_window, "lineage window must be between 1 and 365 days"},
                                           {bad_name, "'bad name' is not a valid catalog name"}}) {
        const auto outcome = dbx_sync_catalog(client_for(workspace), c.options, [](std::string_view) {});
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(fmt_core_error(outcome.error()), c.expected);
    }
    // The three cases share one workspace, so this single check after the loop speaks for all of
    // them.
    EXPECT_TRUE(workspace.statements().empty());
}

// The first half checks the cap on copied warnings, the second that a failing jobs stage costs one
// warning and not the sync.
TEST(DbxSync, CopiesTheFirstTwentyWarningsOfTheJobsStage) {
    FakeWorkspace workspace;
    seed(workspace);
    SyncOptions options = options_for({"main"});
    options.stable_ids = false;
    SyncSteps steps;
    // Stands in for the real stage and ignores its arguments. No option is set for it:
    // `include_job_code` is on by default, and the filled `jobs_stage` is what makes the step run.
    steps.jobs_stage = [](const DbxClient&, const DbxProgress&,
                          const SyncOptions&) -> CoreResult<core::databricks::JobsData> {
        core::databricks::JobsData data;
        data.job_records.push_back({.id = "42", .name = "Nightly load"});
        // Makes w0 to w24, five more than `kMostJobsStageWarnings` lets through.
        for (int i = 0; i < 25; ++i) data.stage_warnings.push_back(fmt::format("w{}", i));
        return data;
    };
    const auto outcome = dbx_sync_catalog(
        client_for(workspace), options, [](std::string_view) {}, steps);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->stats.jobs, 1U);
    // min(25, 20) = 20 are copied from the front, so the last one is w19. The exact size also
    // shows that no other step added a warning.
    EXPECT_EQ(outcome->stats.warnings.size(), 20U);
    EXPECT_EQ(outcome->stats.warnings.back(), "w19");

    // The second sync replaces the stage with one that fails and keeps the same options and
    // workspace.
    steps.jobs_stage = [](const DbxClient&, const DbxProgress&,
                          const SyncOptions&) -> CoreResult<core::databricks::JobsData> {
        return std::unexpected(databricks_answer(403, "no jobs (your account lacks permission for this)"));
    };
    const auto failed = dbx_sync_catalog(
        client_for(workspace), options, [](std::string_view) {}, steps);
    ASSERT_TRUE(failed.has_value());
    // The stage's error is formatted into the one warning; its text already names the status, and
    // the sync only puts "Could not read job code" around it.
    EXPECT_EQ(
        failed->stats.warnings,
        std::vector<std::string>{
            "Could not read job code (Databricks returned 403: no jobs (your account lacks permission for this))."});
}

TEST(DbxStableIds, ReadsColumnIdsOrPhysicalNamesAndSkipsWhatHasNone) {
    // `type_json` is a JSON document kept as a string inside the column's entry, so it has to be
    // parsed a second time and may itself be no JSON at all.
    const auto column = [](std::string type_json) {
        return base::json::Value{{"name", "amount"}, {"type_json", std::move(type_json)}};
    };
    struct Case {
        base::json::Value entry;
        std::optional<std::string> expected;
    };
    // A whole number is taken, negative ones too, and without an id the physical name serves
    // instead. 7.5 is no integer and 18446744073709551615 (2^64 - 1) does not fit a signed 64-bit
    // number, so both give nothing. Text that is no JSON, metadata that is no object and an entry
    // without `type_json` also end as no id, not as an error.
    const std::vector<Case> cases = {
        {column(R"({"metadata":{"delta.columnMapping.id":7}})"), "delta:7"},
        {column(R"({"metadata":{"delta.columnMapping.id":-3}})"), "delta:-3"},
        {column(R"({"metadata":{"delta.columnMapping.physicalName":"col-9a"}})"), "delta:col-9a"},
        {column(R"({"metadata":{"delta.columnMapping.id":7.5}})"), std::nullopt},
        {column(R"({"metadata":{"delta.columnMapping.id":18446744073709551615}})"), std::nullopt},
        {column("not json"), std::nullopt},
        {column(R"({"metadata":[]})"), std::nullopt},
        {base::json::Value{{"name", "x"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // `read` holds a pair when an id was found; the id is its second half and the one compared
        // here.
        const auto read = read_stable_column(c.entry);
        EXPECT_EQ(read ? std::optional(read->second) : std::nullopt, c.expected) << c.entry.dump();
    }
    // The key is the full name in lower case, which is how later lookups ignore case. The entry
    // without `full_name` is dropped, while a table without a `table_id` is kept.
    const auto tables = read_stable_tables(base::json::Value::parse(
        R"({"tables":[{"full_name":"Main.S.T","columns":[{"name":"a","type_json":"{\"metadata\":{\"delta.columnMapping.id\":1}}"}]},
                      {"name":"no full name"}]})"));
    ASSERT_EQ(tables.size(), 1U);
    EXPECT_EQ(tables[0].key, "main.s.t");
    EXPECT_EQ(tables[0].table_id, "");
}

// The plain form is read in one pass; every other text must still get the full reader's answer.
TEST(DbxStableIds, ReadsATypeJsonQuicklyWithTheFullReadersAnswer) {
    // 40 arrays within each other: deeper than ordinary metadata, yet still text that must be read
    // to its end and give its id.
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {R"({"name":"c","type":"long","nullable":true,"metadata":{"delta.columnMapping.id":12}})", "delta:12"},
        {R"( { "metadata" : { "delta.columnMapping.id" : -3 , "x" : [1, {"y": null}, false] } } )", "delta:-3"},
        {R"({"metadata":{"delta.columnMapping.physicalName":"col-9a","delta.columnMapping.id":0}})", "delta:0"},
        {R"({"metadata":{"delta.columnMapping.id":1,"delta.columnMapping.id":"1"}})", std::nullopt},
        {R"({"metadata":{"delta.columnMapping.id":1},"metadata":{}})", std::nullopt},
        {R"({"metadata":{"delta.columnMapping.physicalName":"p","delta.columnMapping.physicalName":7}})",
         std::nullopt},
        {R"({"metadata":{"delta.columnMapping.id":999999999999999999}})", "delta:999999999999999999"},
        {R"({"metadata":{"delta.columnMapping.id":9223372036854775807}})", "delta:9223372036854775807"},
        {R"({"metadata":{"delta.columnMapping.id":9223372036854775808}})", std::nullopt},
        {R"({"metadata":{"delta.columnMapping.id":-0}})", "delta:0"},
        {R"({"metadata":{"delta.columnMapping.id":1.0,"delta.columnMapping.physicalName":"p"}})", "delta:p"},
        {R"({"metadata":{"delta.columnMapping.id":1e2}})", std::nullopt},
        {R"({"metadata":{"delta.columnMapping.id":01}})", std::nullopt},
        {R"({"metadata":{"delta.column\u004dapping.id":5}})", "delta:5"},
        {R"({"metadata":{"delta.columnMapping.physicalName":"caf\u00e9"}})", "delta:caf\xc3\xa9"},
        {"{\"metadata\":{\"delta.columnMapping.physicalName\":\"caf\xc3\xa9\"}}", "delta:caf\xc3\xa9"},
        {"{\"metadata\":{\"delta.columnMapping.physicalName\":\"bad\xff\"}}", std::nullopt},
        {"{\"metadata\":{\"delta.columnMapping.physicalName\":\"tab\there\"}}", std::nullopt},
        {R"({"metadata":{"delta.columnMapping.id":4},"deep":)" + deep + "}", "delta:4"},
        {R"({"metadata":{"delta.columnMapping.id":4}} x)", std::nullopt},
        {R"({"metadata":{"delta.columnMapping.id":4})", std::nullopt},
        {R"({"metadata":{"delta.columnMapping.id":4},})", std::nullopt},
        {R"({"metadata":{"delta.columnMapping.id":tru}})", std::nullopt},
        {R"([{"metadata":{"delta.columnMapping.id":4}}])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // Both readers are held to the same written answer, so a case also fails if they agree
        // with each other on a wrong one.
        EXPECT_EQ(mapping_id_read_in_full(text), expected) << text;
        EXPECT_EQ(mapping_id_of(text), expected) << text;
    }
}

// A page is read straight from its text; what it yields must be what the parsed page yields,
// also where a member repeats (the later one stands), has another type, or the text is no JSON.
TEST(DbxStableIds, ReadsAListingPageFromItsTextAsFromItsParsedValue) {
    // The pages are used in two ways: the loop compares the two readers on all of them, and the
    // checks after it name pages 0, 1 and 2 by index, so new pages belong after those three.
    std::vector<std::string> pages = {
        R"({"tables":[{"full_name":"Main.S.T","table_id":"t1","columns":[
             {"name":"a","type_json":"{\"metadata\":{\"delta.columnMapping.id\":1}}"},
             {"name":"b","type_json":"{\"metadata\":{\"delta.columnMapping.physicalName\":\"col-b\"}}"},
             {"name":"c","type_json":"{\"metadata\":{\"delta.columnMapping.id\":2.5,\"delta.columnMapping.physicalName\":\"col-c\"}}"},
             {"name":"d","type_json":"{\"metadata\":{\"delta.columnMapping.id\":18446744073709551615}}"},
             {"name":"e","type_json":"{\"metadata\":{\"delta.columnMapping.id\":-4}}"},
             {"name":"f","type_json":"not json"},
             {"name":7,"type_json":"{\"metadata\":{\"delta.columnMapping.id\":3}}"}]}],
           "next_page_token":"p2"})",
        // Repeated members: the later one stands, also when it is of another type.
        R"({"tables":[{"full_name":"x.y.old"}],"tables":[{"full_name":"X.Y.Z","full_name":"X.Y.W","table_id":5,
             "columns":[{"name":"a","type_json":"{}"}],
             "columns":[{"name":"b","name":"B","type_json":"{\"metadata\":{\"delta.columnMapping.id\":9,\"delta.columnMapping.id\":\"9\",\"delta.columnMapping.physicalName\":\"p\"}}"},
                        {"name":"c","type_json":"{\"metadata\":{\"delta.columnMapping.id\":1},\"metadata\":[]}"}]}],
           "next_page_token":"a","next_page_token":null})",
        // Columns before and after the table's name, a table of fewer columns after one of more,
        // and refused columns between kept ones: nothing of one column or table reaches the next.
        R"({"tables":[{"columns":[{"name":"a","type_json":"{\"metadata\":{\"delta.columnMapping.id\":1}}"},
                                  {"name":"b","type_json":"{\"metadata\":{\"delta.columnMapping.id\":2}}"}],
                       "full_name":"a.b.first"},
                      {"full_name":"a.b.second","columns":[
                          {"type_json":"{\"metadata\":{\"delta.columnMapping.id\":3}}"},
                          {"name":"c","name":7,"type_json":"{\"metadata\":{\"delta.columnMapping.id\":4}}"},
                          {"name":"d","type_json":"{\"metadata\":{\"delta.columnMapping.id\":5}}","type_json":null},
                          {"name":"e","type_json":"{\"metadata\":{\"delta.columnMapping.id\":6}}"}]},
                      {"full_name":"a.b.third"}]})",
        R"({"tables":{"full_name":"not.a.list"},"next_page_token":""})",
        R"({"tables":[1,"two",null,{"name":"no full name"},{"full_name":"a.b.c","columns":"none"}]})",
        R"([{"tables":[{"full_name":"a.b.c"}]}])",
        R"({"tables":[{"full_name":"a.b.c"}]} trailing)",
        R"({"tables":[{"full_name":"a.b.c")",
    };
    // What the parser refuses in a member passed over (nesting too deep, a number out of range)
    // is refused all the same.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // 200 levels, placed in a member the page reader has no use for: passing over it must not hide
    // what the parser would object to.
    pages.push_back(R"({"tables":[{"full_name":"a.b.c","properties":)" + deep + "}]}");
    // 1e999 lies beyond the largest double, about 1.8e308, so it is correct in form but has no
    // value.
    pages.push_back(R"({"tables":[{"full_name":"a.b.c","size":1e999}]})");
    // Here the depth sits inside the `type_json` string, so the page around it is ordinary JSON.
    // Brackets need no escaping in a string, which is why `deep` can be put in as it is.
    pages.push_back(R"({"tables":[{"full_name":"a.b.c","columns":[{"name":"a","type_json":"{\"x\":)" + deep +
                    R"(,\"metadata\":{\"delta.columnMapping.id\":1}}"}]}]})");
    for (const std::string& text : pages) {
        const auto page = read_stable_page(text);
        const auto parsed = base::json::parse(text);
        // The two must first agree on whether the text is JSON at all; only then is there either
        // an error or a page to compare on both sides.
        ASSERT_EQ(page.has_value(), parsed.has_value()) << text;
        if (!parsed) {
            // Even the error text must match, so a caller cannot tell which way the page was read.
            EXPECT_EQ(page.error().text(), parsed.error().text()) << text;
            continue;
        }
        EXPECT_EQ(page->tables, read_stable_tables(*parsed)) << text;
        // A page may be valid JSON without being an object, such as the one that starts with an
        // array; it then counts as having no token. A token that is null or missing is treated the
        // same way.
        const auto next = parsed->is_object() ? parsed->find("next_page_token") : parsed->end();
        EXPECT_EQ(page->next_token, next != parsed->end() && next->is_string() ? next->get<std::string>() : "") << text;
    }
    // The loop shows that both readers agree, not that they are right, so the pages with the most
    // cases are also checked against written values.
    const auto first = read_stable_page(pages[0]);
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->tables.size(), 1U);
    EXPECT_EQ(first->tables[0].key, "main.s.t");
    using Ids = std::vector<std::pair<std::string, std::string>>;
    // Four of seven columns remain: `c` falls back from 2.5 to its physical name, while `d` (id
    // too large), `f` (no JSON) and the column whose name is the number 7 are dropped.
    EXPECT_EQ(first->tables[0].columns,
              (Ids{{"a", "delta:1"}, {"b", "delta:col-b"}, {"c", "delta:col-c"}, {"e", "delta:-4"}}));
    const auto repeated = read_stable_page(pages[1]);
    ASSERT_TRUE(repeated.has_value());
    ASSERT_EQ(repeated->tables.size(), 1U);
    // The second `tables` replaces the first, and within it the second `full_name` replaces
    // "X.Y.Z".
    EXPECT_EQ(repeated->tables[0].key, "x.y.w");
    EXPECT_EQ(repeated->tables[0].table_id, "");
    // Column names keep their letters, so "B" stays as written, unlike the table key. Its id 9 is
    // replaced by the string "9", which is no number, so the physical name is used. Column `c` is
    // lost because its second `metadata` is a list.
    EXPECT_EQ(repeated->tables[0].columns, (Ids{{"B", "delta:p"}}));
    EXPECT_EQ(repeated->next_token, "");
    const auto several = read_stable_page(pages[2]);
    ASSERT_TRUE(several.has_value());
    ASSERT_EQ(several->tables.size(), 3U);
    EXPECT_EQ(several->tables[0].columns, (Ids{{"a", "delta:1"}, {"b", "delta:2"}}));
    // One of four: the first has no name, the name of `c` is later a number, and the `type_json`
    // of `d` is later null.
    EXPECT_EQ(several->tables[1].columns, (Ids{{"e", "delta:6"}}));
    EXPECT_EQ(several->tables[2].columns, Ids{});
}

// One table goes through `apply_stable_ids` twice, first without and then with a mapping id, while
// the column is spelled "Amount" in the workspace and "amount" in the element.
TEST(DbxStableIds, WarnsWhenNoColumnHasAMappingIdAndMatchesNamesWithoutCase) {
    FakeWorkspace workspace;
    workspace.tables = {{"main", "s", "t", {{"Amount"}}, "x", "MANAGED", "tid"}};
    core::merge::ImportResult result;
    core::model::Element table;
    table.id = "uc:main.s.t";
    table.columns.push_back({.name = "amount"});
    result.elements.push_back(table);
    // Two columns are enough here: the step takes from the table rows which schemas to list, and
    // finds the tables themselves in the listing.
    Rows rows{{"table_catalog", "table_schema"}, {{"main", "s"}}};
    std::vector<std::string> warnings;
    apply_stable_ids(
        client_for(workspace), [](std::string_view) {}, rows, result, warnings);
    // The table's id does not depend on its columns: it is set although no column has one.
    EXPECT_EQ(result.elements[0].properties.at("key.stable_id"), "uc:tid");
    EXPECT_FALSE(result.elements[0].columns[0].details.contains("stable_id"));
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_TRUE(warnings[0].starts_with("No Delta column-mapping ids found")) << warnings[0];

    workspace.tables[0].columns[0].mapping_id = 5;
    // The step adds to the list it is given, so without this the warning of the first call would
    // still be there in the check below.
    warnings.clear();
    apply_stable_ids(
        client_for(workspace), [](std::string_view) {}, rows, result, warnings);
    EXPECT_EQ(result.elements[0].columns[0].details.at("stable_id"), "delta:5");
    EXPECT_TRUE(warnings.empty());
}

// A re-sync reads columns of changed tables only: listed tables whose elements have no columns
// get their table ids, and their lack of columns is no sign that the workspace gives no column ids.
TEST(DbxStableIds, GivesTableIdsToTablesWithoutColumnsWithoutWarning) {
    // Neither listed column has a mapping id, so the difference between the calls below comes from
    // whether an element has columns to look for.
    FakeWorkspace workspace;
    workspace.tables = {{"main", "s", "t", {{"amount"}}, "x", "MANAGED", "tid"},
                        {"main", "s", "u", {{"amount"}}, "x", "MANAGED", "uid"}};
    core::merge::ImportResult result;
    for (const char* id : {"uc:main.s.t", "uc:main.s.u"}) {
        core::model::Element table;
        table.id = id;
        result.elements.push_back(std::move(table));
    }
    Rows rows{{"table_catalog", "table_schema"}, {{"main", "s"}, {"main", "s"}}};
    std::vector<std::string> warnings;
    apply_stable_ids(
        client_for(workspace), [](std::string_view) {}, rows, result, warnings);
    // Both tables get their ids from one schema, though the rows name that schema twice.
    EXPECT_EQ(result.elements[0].properties.at("key.stable_id"), "uc:tid");
    EXPECT_EQ(result.elements[1].properties.at("key.stable_id"), "uc:uid");
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    // One changed table read again: its columns are looked for, and the workspace has none.
    result.elements[1].columns.push_back({.name = "AMOUNT"});
    // `warnings` was empty after the first call, so the size of 1 checked below is the work of
    // this call alone.
    apply_stable_ids(
        client_for(workspace), [](std::string_view) {}, rows, result, warnings);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_TRUE(warnings[0].starts_with("No Delta column-mapping ids found")) << warnings[0];

    workspace.tables[1].columns[0].mapping_id = 8;
    warnings.clear();
    apply_stable_ids(
        client_for(workspace), [](std::string_view) {}, rows, result, warnings);
    EXPECT_EQ(result.elements[1].columns[0].details.at("stable_id"), "delta:8");
    // The listing does give a column for this table, but the step only marks columns an element
    // already has and adds none.
    EXPECT_TRUE(result.elements[0].columns.empty());
    EXPECT_TRUE(warnings.empty());
}

// A table the listing gives twice (on two pages, its name once in other letters) takes its ids
// from the later listing, whichever page it shares with other tables.
TEST(DbxStableIds, ATableListedTwiceKeepsItsLaterListing) {
    FakeWorkspace workspace;
    // Answers the listing in place of the workspace's own tables, which stay empty here, because
    // the same table has to appear on two pages.
    workspace.server.handle("/api/2.1/unity-catalog/tables", [](const platform::testing::LoggedRequest& request) {
        // The first page hands out "p2" as its next token, so a request carrying it is the one for
        // the second page.
        const bool second = request.target.find("page_token=p2") != std::string::npos;
        const char* first_page =
            R"({"tables":[{"full_name":"main.s.t","table_id":"old","columns":[{"name":"c","type_json":)"
            R"("{\"name\":\"c\",\"metadata\":{\"delta.columnMapping.id\":1}}"}]},)"
            R"({"full_name":"main.s.u","table_id":"uid"}],"next_page_token":"p2"})";
        // The same table in capitals: it counts as a repeat because names are compared in lower
        // case. It has no next token, which ends the listing.
        const char* second_page =
            R"({"tables":[{"full_name":"MAIN.S.T","table_id":"new","columns":[{"name":"c","type_json":)"
            R"("{\"name\":\"c\",\"metadata\":{\"delta.columnMapping.id\":2}}"}]}]})";
        return platform::testing::ScriptedReply{.status = 200, .body = second ? second_page : first_page};
    });
    core::merge::ImportResult result;
    for (const char* id : {"uc:main.s.t", "uc:main.s.u"}) {
        core::model::Element table;
        table.id = id;
        table.columns.push_back({.name = "C"});
        result.elements.push_back(std::move(table));
    }
    Rows rows{{"table_catalog", "table_schema"}, {{"main", "s"}, {"main", "s"}}};
    std::vector<std::string> warnings;
    apply_stable_ids(
        client_for(workspace), [](std::string_view) {}, rows, result, warnings);
    // Table id and column id must both come from the second page; "new" together with "delta:1"
    // would mean two listings had been mixed.
    EXPECT_EQ(result.elements[0].properties.at("key.stable_id"), "uc:new");
    EXPECT_EQ(result.elements[0].columns[0].details.at("stable_id"), "delta:2");
    // `main.s.u` is on the first page alone, so replacing the other table's earlier listing must
    // not take this one with it.
    EXPECT_EQ(result.elements[1].properties.at("key.stable_id"), "uc:uid");
    // The listing gives this table no columns, so its column "C" gets nothing, not even the id of
    // the column `c` of the other table.
    EXPECT_FALSE(result.elements[1].columns[0].details.contains("stable_id"));
}

// Schemas are listed several at a time: what each gives must still land in schema order. The
// first failing schema answers last, yet its warning comes first; every other table gets its ids.
TEST(DbxStableIds, ListsEachSchemaOfTheTableRowsOnceWhateverTheirOrder) {
    FakeWorkspace workspace;
    core::merge::ImportResult result;
    // Repeats next to each other and apart, another catalog, and a row without its catalog.
    const Rows rows{{"table_catalog", "table_schema"},
                    {{"main", "b"},
                     {"main", "a"},
                     {"main", "a"},
                     {"main", "b"},
                     {"other", "a"},
                     {std::nullopt, "a"},
                     {"main", "b"}}};
    Progress progress;
    std::vector<std::string> warnings;
    // The result has no elements, so this call is about which schemas are asked for. Seven rows
    // come down to four pairs: main.b, main.a, other.a, and `a` with no catalog.
    apply_stable_ids(client_for(workspace), progress.sink(), rows, result, warnings);
    EXPECT_EQ(progress.texts, std::vector<std::string>{"Reading stable table and column ids (1 of 4 schemas)…"});
    std::vector<std::string> listed;
    for (const auto& request : workspace.server.requests()) {
        if (!request.target.starts_with("/api/2.1/unity-catalog/tables?")) continue;
        const std::string_view query = std::string_view(request.target).substr(request.target.find('?') + 1);
        // Cut before the page size, which leaves the two names that say which schema was asked
        // for.
        listed.emplace_back(query.substr(0, query.find("&max_results")));
    }
    // Schemas are listed side by side, so requests may arrive in a different order on each run;
    // sorting makes the comparison steady.
    std::ranges::sort(listed);
    // The missing catalog becomes an empty name and is still asked for, as a pair of its own and
    // not merged with main or other.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"catalog_name=&schema_name=a", "catalog_name=main&schema_name=a",
                                        "catalog_name=main&schema_name=b", "catalog_name=other&schema_name=a"}));
}

TEST(DbxStableIds, ReadsSchemasSideBySideAndKeepsTheirOrder) {
    FakeWorkspace workspace;
    core::merge::ImportResult result;
    Rows rows{{"table_catalog", "table_schema"}, {}};
    for (int s = 0; s < 7; ++s) {
        const std::string schema = fmt::format("s{}", s);
        workspace.tables.push_back({"main", schema, "t", {{"c"}}, "x", "MANAGED", "id-" + schema});
        // Schema number s gets mapping id s, so an id that lands on the wrong table shows up at
        // once; s0 also checks that 0 counts as an id.
        workspace.tables.back().columns[0].mapping_id = s;
        core::model::Element table;
        table.id = "uc:main." + schema + ".t";
        table.columns.push_back({.name = "C"});
        result.elements.push_back(std::move(table));
        rows.rows.push_back({"main", schema});
    }
    // Replaces the listing with one that fails for two schemas and passes the remaining requests
    // on to the workspace.
    workspace.server.handle(
        "/api/2.1/unity-catalog/tables", [&workspace](const platform::testing::LoggedRequest& request) {
            // The closing "&" makes the match exact: "s1" alone would also match a name like "s10"
            // if more schemas were added.
            if (request.target.find("schema_name=s1&") != std::string::npos) {
                // A real wait, not one on the fake clock, to let the failure of s4 arrive before
                // that of s1.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return platform::testing::ScriptedReply{.status = 500, .body = R"({"message":"slow and broken"})"};
            }
            if (request.target.find("schema_name=s4&") != std::string::npos)
                return platform::testing::ScriptedReply{.status = 500, .body = R"({"message":"broken"})"};
            return workspace.reply_to(request);
        });
    std::vector<std::string> warnings;
    apply_stable_ids(
        client_for(workspace), [](std::string_view) {}, rows, result, warnings);
    // s1 stands before s4 although it answers later: warnings follow the order of the schemas, not
    // that of the replies.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"Stable ids for main.s1 not read (Databricks returned 500: slow and broken).",
                                        "Stable ids for main.s4 not read (Databricks returned 500: broken)."}));
    for (int s = 0; s < 7; ++s) {
        const core::model::Element& table = result.elements[static_cast<std::size_t>(s)];
        // A failed schema leaves its own table without ids and takes nothing from the other five.
        const bool read = s != 1 && s != 4;
        EXPECT_EQ(table.properties.contains("key.stable_id"), read) << table.id;
        // `at` throws on a missing key, so the column is looked at only where an id is expected.
        if (read) {
            EXPECT_EQ(table.columns[0].details.at("stable_id"), "delta:" + std::to_string(s)) << table.id;
        }
    }
}

} // namespace
} // namespace quav::app::connectors::databricks
