#include "app/connectors/schedulers/airflow.hpp"
#include "app/connectors/schedulers/elt_tools.hpp"
#include "app/connectors/schedulers/orchestrators.hpp"
#include "base/json/full_value.hpp"

#include "app/background_server_test_support.hpp"
#include "app/connectors/schedulers/scheduler_read.hpp"
#include "core/schedule/cron.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>

namespace quav::app::connectors::schedulers {
namespace {

namespace fs = std::filesystem;
namespace sched = core::schedulers;
using base::json::Value;

class SchedulerService : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        log_ = new fs::path(fs::temp_directory_path() / fmt::format("quav-airflow-{}.log", ::getpid()));
        server_ = new app::testing::BackgroundServer(fmt::format(
            "exec node {}/tests/support/scheduler_replay_server.mjs '{}'", QUAV_SOURCE_DIR, log_->string()));
    }
    static void TearDownTestSuite() {
        delete server_;
        fs::remove(*log_);
        delete log_;
    }
    void SetUp() override {
        ASSERT_GT(server_->port(), 0);
        std::ofstream(*log_, std::ios::trunc);
    }

    static std::string base(std::string_view deployment) {
        return fmt::format("http://127.0.0.1:{}/{}", server_->port(), deployment);
    }
    static std::vector<Value> requests() {
        std::vector<Value> lines;
        std::ifstream in(*log_);
        for (std::string line; std::getline(in, line);) lines.push_back(Value::parse(line));
        return lines;
    }
    static std::vector<std::string> urls() {
        std::vector<std::string> out;
        for (const Value& request : requests()) out.push_back(request["url"].get<std::string>());
        return out;
    }
    struct Run {
        core::model::CoreResult<sched::SchedulerRead> read;
        std::vector<std::string> progress;
    };
    static Run run(std::string url, std::string user, std::string secret) {
        sched::Source::Airflow source{.url = std::move(url), .user = std::move(user), .secret = base::Secret(std::move(secret))};
        Run result{.read = std::unexpected(core::model::CoreError{}), .progress = {}};
        result.read = import_airflow(source, [&](const std::string& text) { result.progress.push_back(text); });
        return result;
    }
    static std::string error_text(const Run& run) {
        return run.read ? std::string("read") : core::model::fmt_core_error(run.read.error());
    }

    static app::testing::BackgroundServer* server_;
    static fs::path* log_;
};

app::testing::BackgroundServer* SchedulerService::server_ = nullptr;
fs::path* SchedulerService::log_ = nullptr;

TEST_F(SchedulerService, AirflowVersionOneWithBasicCredentials) {
    const auto result = run(base("two") + "//", "  admin ", " pw ");
    ASSERT_TRUE(result.read) << error_text(result);
    const auto& import = result.read->import;
    EXPECT_EQ(import.tool, "airflow");
    EXPECT_EQ(import.system, fmt::format("127.0.0.1:{}", server_->port()));
    EXPECT_EQ(result.read->warnings, std::vector<std::string>{"Datasets not read (sign-in failed: Airflow did not accept "
                                                              "the credentials (403 Forbidden))."});
    ASSERT_EQ(import.jobs.size(), 2U); // the DAG without an id yields nothing
    const auto& load = import.jobs[0];
    EXPECT_EQ(load.key, "load_orders");
    EXPECT_EQ(load.technology, "Airflow DAG");
    EXPECT_EQ(load.description, std::string(400, 'd'));
    EXPECT_EQ(load.properties.at("owner"), "airflow, ops");
    EXPECT_EQ(load.properties.at("airflow.tags"), "etl");
    ASSERT_TRUE(load.schedule);
    EXPECT_EQ(load.schedule->text, core::schedule::describe_cron("0 6 * * *", "UTC").text + ", paused");
    ASSERT_EQ(load.runs.size(), 3U);
    EXPECT_EQ(load.runs[0].ok, true);
    EXPECT_EQ(load.runs[1].ok, false);
    EXPECT_EQ(load.runs[2].ok, std::nullopt);
    EXPECT_EQ(load.runs[0].ended.value() - load.runs[0].started.value(), 720);
    // Datasets answered 403: nothing linked, and the warning says why.
    EXPECT_TRUE(load.reads.empty());
    // A DAG id with a blank is never put into a request path.
    EXPECT_TRUE(import.jobs[1].runs.empty());
    EXPECT_EQ(import.jobs[1].schedule->tz, "UTC");

    const auto sent = requests();
    for (const Value& request : sent)
        EXPECT_EQ(request["authorization"], "Basic YWRtaW46cHc=") << request["url"];
    EXPECT_EQ(sent.front()["url"], "/two/api/v1/dags?limit=1");
    EXPECT_NE(sent[1]["accept"].get<std::string>().find("application/json"), std::string::npos);
    EXPECT_EQ(urls(), (std::vector<std::string>{"/two/api/v1/dags?limit=1", "/two/api/v1/dags?limit=100&offset=0",
                                                "/two/api/v1/datasets?limit=100&offset=0",
                                                "/two/api/v1/dags/load_orders/dagRuns?limit=20&order_by=-start_date"}));
    EXPECT_EQ(result.progress, (std::vector<std::string>{"Connecting to Airflow\u2026", "Reading DAGs\u2026",
                                                         "Reading datasets\u2026", "Reading DAG runs 1 of 3\u2026"}));
}

TEST_F(SchedulerService, AirflowVersionThreeSignsInAndReadsAssets) {
    const auto result = run(base("three"), "admin", "pw");
    ASSERT_TRUE(result.read) << error_text(result);
    const auto sent = requests();
    ASSERT_GE(sent.size(), 3U);
    EXPECT_EQ(sent[0]["url"], "/three/api/v1/dags?limit=1");
    EXPECT_EQ(sent[1]["method"], "POST");
    EXPECT_EQ(sent[1]["url"], "/three/auth/token");
    EXPECT_EQ(Value::parse(sent[1]["body"].get<std::string>()), (Value{{"username", "admin"}, {"password", "pw"}}));
    EXPECT_EQ(sent[1]["authorization"], "");
    for (std::size_t at = 2; at < sent.size(); ++at) {
        EXPECT_EQ(sent[at]["authorization"], "Bearer tok3n");
        EXPECT_TRUE(sent[at]["url"].get<std::string>().starts_with("/three/api/v2/")) << sent[at]["url"];
    }
    const auto& jobs = result.read->import.jobs;
    ASSERT_EQ(jobs.size(), 2U);
    EXPECT_EQ(jobs[0].writes, (std::vector<std::string>{"s3://lake/orders", "s3://lake/orders"}));
    EXPECT_EQ(jobs[1].reads, (std::vector<std::string>{"s3://lake/orders"}));
    // The zone came from the details; the preset is described in it.
    EXPECT_EQ(jobs[0].schedule, core::schedule::describe_cron("0 0 * * *", "Europe/Amsterdam"));
    EXPECT_EQ(jobs[1].schedule->text, "When the datasets it reads are updated");

    // A token alone goes straight to version 2 as the bearer.
    std::ofstream(*log_, std::ios::trunc);
    const auto token = run(base("three"), "", "tok3n");
    ASSERT_TRUE(token.read) << error_text(token);
    EXPECT_EQ(std::ranges::count(urls(), std::string("/three/auth/token")), 0);
}

TEST_F(SchedulerService, AirflowRefusalsAndFailures) {
    struct Case {
        std::string url;
        std::string user;
        std::string secret;
        std::string error;
        bool sends;
    };
    const std::vector<Case> cases{
        {base("locked"), "admin", "pw", "sign-in failed: Airflow did not accept the credentials (401 Unauthorized)",
         true},
        {base("three"), "admin", "wrong",
         "sign-in failed: Airflow sign-in did not accept the credentials (401 Unauthorized)", true},
        {base("notoken"), "admin", "pw", "sign-in failed: Airflow did not return an access token", true},
        {fmt::format("http://admin:pw@127.0.0.1:{}/two", server_->port()), "", "",
         fmt::format("credentials in the address are not accepted: enter it as 'http://127.0.0.1:{}/two'",
                     server_->port()),
         false},
        {"http://airflow.invalid", "admin", "pw", "Airflow credentials are only sent over https (or to 127.0.0.1)",
         false},
        {"ftp://x", "", "", "'ftp://x' is not an http(s) address", false},
    };
    for (const Case& c : cases) {
        std::ofstream(*log_, std::ios::trunc);
        const auto result = run(c.url, c.user, c.secret);
        EXPECT_EQ(error_text(result), c.error) << c.url;
        EXPECT_EQ(!requests().empty(), c.sends) << c.url;
    }
    // Nothing listens on port 1.
    const auto unreachable = run("http://127.0.0.1:1", "", "");
    EXPECT_TRUE(error_text(unreachable).starts_with("could not reach the service: ")) << error_text(unreachable);
}

TEST_F(SchedulerService, AirflowRunsAndZonesForTheFirst400Dags) {
    const auto result = run(base("many"), "", "");
    ASSERT_TRUE(result.read) << error_text(result);
    EXPECT_EQ(result.read->import.jobs.size(), 450U);
    EXPECT_EQ(result.read->warnings, std::vector<std::string>{"Runs and time zones read for the first 400 of 450 DAGs."});
    std::vector<std::string> run_texts;
    for (const std::string& text : result.progress)
        if (text.starts_with("Reading DAG runs")) run_texts.push_back(text);
    ASSERT_EQ(run_texts.size(), 40U);
    EXPECT_EQ(run_texts.front(), "Reading DAG runs 1 of 400\u2026");
    EXPECT_EQ(run_texts[1], "Reading DAG runs 11 of 400\u2026");
    EXPECT_EQ(run_texts.back(), "Reading DAG runs 391 of 400\u2026");
    const auto sent = urls();
    EXPECT_EQ(std::ranges::count_if(sent, [](const std::string& url) { return url.ends_with("/details"); }), 400);
    EXPECT_EQ(std::ranges::count_if(sent, [](const std::string& url) { return url.starts_with("/many/api/v1/dags?"); }),
              6); // the probe and five pages
}

TEST_F(SchedulerService, TheImportFlowPutsTheSummaryFirst) {
    sched::Source source{sched::Source::Airflow{.url = base("two"), .user = "admin", .secret = base::Secret(std::string("pw"))}};
    const auto result = import_scheduler_source(source, [](const std::string&) {});
    ASSERT_TRUE(result) << core::model::fmt_core_error(result.error());
    ASSERT_EQ(result->warnings.size(), 2U);
    EXPECT_EQ(result->warnings[0], "Read 2 Airflow jobs (2 with a schedule).");
    EXPECT_TRUE(result->warnings[1].starts_with("Datasets not read ("));
    EXPECT_EQ(result->import.source, "airflow");
}

template <class F>
std::pair<core::model::CoreResult<sched::SchedulerRead>, std::vector<std::string>> with_progress(F read) {
    std::vector<std::string> progress;
    auto result = read([&](const std::string& text) { progress.push_back(text); });
    return {std::move(result), std::move(progress)};
}

std::string failure(const core::model::CoreResult<sched::SchedulerRead>& read) {
    return read ? std::string("read") : core::model::fmt_core_error(read.error());
}

TEST_F(SchedulerService, FivetranGroupsCursorsFallbackAndDestinations) {
    const sched::Source::Fivetran source{.key = base::Secret(std::string(" key ")),
                                         .secret = base::Secret(std::string("secret"))};
    auto [read, progress] =
        with_progress([&](const Progress& report) { return import_fivetran_at(base("fivetran"), source, report); });
    ASSERT_TRUE(read) << failure(read);
    EXPECT_EQ(read->import.system, "fivetran.com");
    EXPECT_EQ(progress, (std::vector<std::string>{"Reading Fivetran groups\u2026", "Reading connections in Sales\u2026",
                                                  "Reading connections in Ops\u2026"}));
    EXPECT_EQ(read->warnings, std::vector<std::string>{
                                  "Destination of group Ops not read, so its loads are not linked to a warehouse."});
    const auto& jobs = read->import.jobs;
    ASSERT_EQ(jobs.size(), 3U);
    EXPECT_EQ(jobs[0].key, "c1");
    ASSERT_EQ(jobs[0].loads.size(), 1U);
    const auto& warehouse = std::get<sched::WarehouseTarget>(jobs[0].loads[0]);
    EXPECT_EQ(warehouse.server, "acme.snowflakecomputing.com");
    EXPECT_EQ(warehouse.schema, "salesforce");
    ASSERT_EQ(jobs[0].runs.size(), 2U);
    EXPECT_EQ(jobs[0].runs[0].ok, true);
    EXPECT_EQ(jobs[0].properties.at("fivetran.group"), "Sales");
    EXPECT_EQ(jobs[0].properties.at("fivetran.setup_state"), "connected");
    EXPECT_EQ(jobs[1].name, "Google Analytics 4");
    EXPECT_EQ(jobs[1].technology, "Fivetran Google Analytics 4 connector");
    EXPECT_EQ(jobs[1].schedule->text, "Manual syncs only, paused");
    EXPECT_EQ(jobs[2].key, "c3");
    EXPECT_TRUE(jobs[2].loads.empty());
    EXPECT_EQ(urls(), (std::vector<std::string>{
                          "/fivetran/groups?limit=1000", "/fivetran/groups?limit=1000&cursor=a%2Bb%2Fc%3D",
                          "/fivetran/destinations/g%2F1", "/fivetran/connections?group_id=g%2F1&limit=1000",
                          "/fivetran/connections?group_id=g%2F1&limit=1000&cursor=x%20y", "/fivetran/destinations/g2",
                          "/fivetran/connections?group_id=g2&limit=1000", "/fivetran/groups/g2/connectors?limit=1000"}));

    std::ofstream(*log_, std::ios::trunc);
    const sched::Source::Fivetran blank{.key = base::Secret(std::string("key")), .secret = base::Secret(std::string("  "))};
    const auto refused = import_fivetran_at(base("fivetran"), blank, [](const std::string&) {});
    EXPECT_EQ(failure(refused), "Fivetran needs an API key and secret");
    EXPECT_TRUE(requests().empty());
}

TEST(FivetranSchedules, FrequencyTimeAndPause) {
    const std::vector<std::pair<const char*, std::string>> cases{
        {R"({"sync_frequency":1440})", "Every day"},
        {R"({"sync_frequency":1440,"paused":true})", "Every day, paused"},
        {R"({"sync_frequency":60})", "Every hour"},
        {R"({"sync_frequency":7.5})", "Manual"},
        {R"({"sync_frequency":"15"})", "Manual"},
        {R"({"schedule_type":"manual","sync_frequency":60})", "Manual syncs only"},
    };
    for (const auto& [connection, text] : cases) EXPECT_EQ(fivetran_schedule(Value::parse(connection)).text, text) << connection;
    const auto daily = fivetran_schedule(Value::parse(R"({"sync_frequency":1440,"daily_sync_time":"02:00"})"));
    EXPECT_EQ(daily.at, "02:00");
    EXPECT_EQ(daily.tz, "UTC");
}

TEST_F(SchedulerService, AirbyteSignsInPagesAndCachesSources) {
    const sched::Source::Airbyte source{.url = base("airbyte"), .token = base::Secret(std::string("ignored")),
                                        .client_id = " app ", .client_secret = base::Secret(std::string("shh"))};
    auto [read, progress] = with_progress([&](const Progress& report) { return import_airbyte(source, report); });
    ASSERT_TRUE(read) << failure(read);
    const auto sent = requests();
    EXPECT_EQ(Value::parse(sent[0]["body"].get<std::string>()), (Value{{"client_id", "app"}, {"client_secret", "shh"}}));
    const auto all = urls();
    EXPECT_EQ(std::ranges::count(all, std::string("/airbyte/sources/src-1")), 1);
    EXPECT_EQ(std::ranges::count(all, std::string("/airbyte/connections?limit=100&offset=100")), 1);
    EXPECT_EQ(std::ranges::count_if(all, [](const std::string& url) { return url.find("dst/x") != std::string::npos; }),
              0);
    EXPECT_EQ(std::ranges::count_if(progress, [](const std::string& text) { return text.starts_with("Reading connection "); }),
              11);
    const auto& jobs = read->import.jobs;
    ASSERT_EQ(jobs.size(), 101U);
    const auto& first = jobs[0];
    EXPECT_EQ(first.systems[0].name, "Google Sheets");
    // The placeholder namespace is passed over for the destination's schema.
    EXPECT_EQ(std::get<sched::WarehouseTarget>(first.loads.at(0)).schema, "PUBLIC");
    EXPECT_EQ(first.schedule, [] {
        auto cron = core::schedule::describe_cron_times("0 0 6 * * ?", "UTC");
        cron.text += ", inactive";
        return cron;
    }());
    ASSERT_EQ(first.runs.size(), 3U);
    EXPECT_EQ(*first.runs[0].ended - *first.runs[0].started, 5400);
    EXPECT_EQ(*first.runs[1].ended - *first.runs[1].started, 45);
    EXPECT_EQ(first.runs[2].ok, std::nullopt);
    EXPECT_TRUE(jobs[1].loads.empty()); // its destination id is never requested
    EXPECT_EQ(jobs[2].schedule->text, "Every 24 hours");
}

TEST(AirbyteDurations, TimeOnlyForms) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"PT1H30M", 90.0}, {"PT45S", 0.75}, {"PT", 0.0}, {"P1DT1H", std::nullopt},
        {"PT1X", std::nullopt}, {"PT5M7", 5.0}, {"PTH", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, minutes] : cases) EXPECT_EQ(airbyte_duration_minutes(text), minutes) << text;
}

TEST_F(SchedulerService, PrefectBodiesPagesAndRuns) {
    const sched::Source::Prefect source{.url = base("prefect") + "/api/", .key = base::Secret(std::string(" pf-key "))};
    auto [read, progress] = with_progress([&](const Progress& report) { return import_prefect(source, report); });
    ASSERT_TRUE(read) << failure(read);
    const auto sent = requests();
    std::vector<Value> bodies;
    for (const Value& request : sent) bodies.push_back(Value::parse(request["body"].get<std::string>()));
    ASSERT_EQ(sent.size(), 5U);
    EXPECT_EQ(bodies[0], (Value{{"limit", 200}, {"offset", 0}}));
    EXPECT_EQ(bodies[1], (Value{{"limit", 200}, {"offset", 200}}));
    EXPECT_EQ(sent[2]["url"], "/prefect/api/flows/filter");
    EXPECT_EQ(bodies[3], (Value{{"limit", 200}, {"offset", 200}}));
    EXPECT_EQ(bodies[4]["sort"], "START_TIME_DESC");
    EXPECT_EQ(bodies[4]["flow_runs"]["deployment_id"]["any_"].size(), 201U);
    EXPECT_EQ(bodies[4]["flow_runs"]["deployment_id"]["any_"][0], "dep-0");
    for (const Value& request : sent) EXPECT_EQ(request["authorization"], "Bearer pf-key");

    const auto& jobs = read->import.jobs;
    ASSERT_EQ(jobs.size(), 201U);
    EXPECT_EQ(jobs[0].name, "Nightly / deploy 0"); // its flow is on the second page
    EXPECT_EQ(jobs[1].name, "deploy 1");
    EXPECT_EQ(jobs[0].schedule->text, "Every 2 minutes, paused");
    EXPECT_FALSE(jobs[1].schedule);
    EXPECT_EQ(jobs[0].runs.size(), 200U);
    EXPECT_EQ(read->warnings.size(), 1U);
    EXPECT_EQ(progress, (std::vector<std::string>{"Reading Prefect deployments\u2026", "Reading flow runs\u2026"}));

    const sched::Source::Prefect wrong{.url = base("prefect") + "/api", .key = base::Secret(std::string("nope"))};
    EXPECT_EQ(failure(import_prefect(wrong, [](const std::string&) {})),
              "sign-in failed: Prefect did not accept the credentials (403 Forbidden)");
}

TEST(PrefectSchedules, Entries) {
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
        {R"({"schedules":[{"active":false,"schedule":{"interval":3600}}]})", "Every hour, paused"},
        {R"({"schedules":[{"schedule":{"interval":30}},{"schedule":{"rrule":"x"}},{"schedule":{"cron":"0 1 * * *"}}]})",
         "Every 1 minutes (and 2 more schedules)"},
        {R"({"schedules":[{"schedule":{"interval":29}}]})", "Manual"},
        {R"({"schedule":{"rrule":"FREQ=DAILY"},"is_schedule_active":false})", "RRule FREQ=DAILY, paused"},
        {R"({"schedule":{"rrule":"FREQ=DAILY"}})", "RRule FREQ=DAILY"},
        {R"({"schedules":[{"schedule":{}}],"paused":true})", std::nullopt},
        {R"({"schedules":[]})", std::nullopt},
    };
    for (const auto& [deployment, text] : cases) {
        const auto schedule = prefect_deployment_schedule(Value::parse(deployment));
        EXPECT_EQ(schedule ? std::optional<std::string>(schedule->text) : std::nullopt, text) << deployment;
    }
}

TEST(PrefectDeploymentJobs, FlowNamesByIdTextAndRunsTakenOut) {
    const std::vector<Value> deployments{
        Value::parse(R"({"id":"d1","name":"daily","flow_id":42,"description":"loads"})"),
        Value::parse(R"({"id":"d2","name":"hourly","flow_id":"f-unnamed"})"),
        Value::parse(R"({"id":7,"name":"orphan"})"),
    };
    // A flow listed under a numeric id still names its deployments.
    const std::map<std::string, std::string, std::less<>> flows{{"42", "Sales"}, {"f-unnamed", ""}};
    PrefectRuns runs;
    runs["d1"].push_back({});
    runs["gone"].push_back({});
    const auto jobs = prefect_deployment_jobs(deployments, flows, runs);
    ASSERT_EQ(jobs.size(), 3U);
    EXPECT_EQ(jobs[0].name, "Sales / daily");
    EXPECT_EQ(jobs[0].description, "loads");
    EXPECT_EQ(jobs[0].runs.size(), 1U);
    EXPECT_EQ(jobs[1].name, "hourly");
    EXPECT_EQ(jobs[2].key, "7");
    EXPECT_EQ(jobs[2].technology, "Prefect deployment");
    EXPECT_FALSE(runs.contains("d1"));
    EXPECT_TRUE(runs.contains("gone"));
}

TEST_F(SchedulerService, DagsterQueryHeaderAndMapping) {
    const sched::Source::Dagster source{.url = base("dagster") + "/graphql/", .token = base::Secret(std::string("dg-token"))};
    auto [read, progress] = with_progress([&](const Progress& report) { return import_dagster(source, report); });
    ASSERT_TRUE(read) << failure(read);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0]["url"], "/dagster/graphql");
    EXPECT_EQ(sent[0]["token"], "dg-token");
    EXPECT_EQ(sent[0]["authorization"], "");
    EXPECT_EQ(Value::parse(sent[0]["body"].get<std::string>()), (Value{{"query", std::string(dagster_query())}}));

    const auto& jobs = read->import.jobs;
    ASSERT_EQ(jobs.size(), 2U); // __ASSET_JOB is left out
    EXPECT_EQ(jobs[0].key, "load");
    EXPECT_EQ(jobs[0].schedule->text, core::schedule::describe_cron("0 6 * * *", "UTC").text + ", stopped");
    EXPECT_EQ(jobs[1].schedule->text, "When sensor on_file fires");
    const std::string system = read->import.system;
    EXPECT_EQ(jobs[0].writes, std::vector<std::string>{"dagster://" + system + "|raw/orders"});
    EXPECT_EQ(jobs[1].reads, std::vector<std::string>{"dagster://" + system + "|raw/orders"});
    ASSERT_EQ(jobs[0].runs.size(), 1U);
    EXPECT_EQ(jobs[0].runs[0].started, 1709272800);
    EXPECT_EQ(read->warnings.size(), 1U); // 300 runs: older ones were cut

    const sched::Source::Dagster plain{.url = base("dagster"), .token = base::Secret(std::string("bad"))};
    EXPECT_EQ(failure(import_dagster(plain, [](const std::string&) {})),
              "sign-in failed: Dagster did not accept the credentials (401 Unauthorized)");
}

TEST(SchedulerSummary, CountsAndPlural) {
    EXPECT_EQ(scheduler_summary(1, "Airflow", 0), "Read 1 Airflow job (0 with a schedule).");
    EXPECT_EQ(scheduler_summary(0, "AWS", 0), "Read 0 AWS jobs (0 with a schedule).");
    EXPECT_EQ(scheduler_summary(12, "Prefect", 9), "Read 12 Prefect jobs (9 with a schedule).");
}

} // namespace
} // namespace quav::app::connectors::schedulers
