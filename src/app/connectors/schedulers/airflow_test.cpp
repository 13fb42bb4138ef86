/*
 * Runs import_airflow against a local replay server and checks the jobs, warnings and progress
 * texts it returns, and the requests it sent. The server starts once for the suite and is given
 * the path of a log; the tests read that file back through requests() and urls(). The log is
 * emptied before each test, and again inside a test that makes several imports, so that each check
 * sees its own requests. The last tests cover the summary line that the surrounding import flow
 * adds.
 */
#include "app/connectors/schedulers/airflow.hpp"

#include "app/background_server_test_support.hpp"
#include "app/connectors/schedulers/scheduler_import.hpp"
#include "core/schedule/cron.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace quav::app::connectors::schedulers {
namespace {

namespace fs = std::filesystem;
namespace sched = core::schedulers;
using base::json::Value;

class AirflowImport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        log_ = new fs::path(fs::temp_directory_path() / fmt::format("quav-airflow-{}.log", ::getpid()));
        // `exec` lets node take the shell's place, so no shell stays between the test and the
        // server.
        server_ = new app::testing::BackgroundServer(fmt::format(
            "exec node {}/tests/support/airflow_replay_server.mjs '{}'", QUAV_SOURCE_DIR, log_->string()));
    }
    static void TearDownTestSuite() {
        // The server goes first, as it was given the log's path; the path object goes last because
        // the removal still reads it.
        delete server_;
        fs::remove(*log_);
        delete log_;
    }
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so a server that did not start is reported
        // here and not as a failed import.
        ASSERT_GT(server_->port(), 0);
        // Opening with trunc and closing at once empties the log.
        std::ofstream(*log_, std::ios::trunc);
    }

    // The first path segment picks the deployment to be played, such as a version 1 or a version 3
    // one.
    static std::string base(std::string_view deployment) {
        return fmt::format("http://127.0.0.1:{}/{}", server_->port(), deployment);
    }
    // Each log line is one JSON object; a broken line throws and fails the test.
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
    // The outcome of one import with its progress texts in the order they came.
    struct Run {
        std::expected<sched::SchedulerRead, core::repo::ConnectorError> read;
        std::vector<std::string> progress;
    };
    static Run run(std::string url, std::string user, std::string secret) {
        sched::Source::Airflow source{.url = std::move(url), .user = std::move(user), .secret = base::Secret(std::move(secret))};
        // `read` needs some value before the import runs; this empty error is replaced by the next
        // statement.
        Run result{.read = std::unexpected(core::repo::ConnectorError{}), .progress = {}};
        result.read = import_airflow(source, [&](const std::string& text) { result.progress.push_back(text); });
        return result;
    }
    // Gives "read" for a success, so comparing it with an expected error fails with readable text.
    static std::string error_text(const Run& run) {
        return run.read ? std::string("read") : core::repo::fmt_connector_error(run.read.error());
    }

    static app::testing::BackgroundServer* server_;
    static fs::path* log_;
};

app::testing::BackgroundServer* AirflowImport::server_ = nullptr;
fs::path* AirflowImport::log_ = nullptr;

TEST_F(AirflowImport, VersionOneWithBasicCredentials) {
    // The extra slashes and blanks are deliberate: the addresses expected below have single
    // slashes, and name and password must arrive trimmed.
    const auto result = run(base("two") + "//", "  admin ", " pw ");
    ASSERT_TRUE(result.read) << error_text(result);
    const auto& import = result.read->import;
    EXPECT_EQ(import.tool, "airflow");
    EXPECT_EQ(import.system, fmt::format("127.0.0.1:{}", server_->port()));
    EXPECT_TRUE(result.read->warnings.empty());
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
    // The third run is neither failed nor successful, so it has no verdict.
    EXPECT_EQ(load.runs[2].ok, std::nullopt);
    EXPECT_EQ(load.runs[0].ended.value() - load.runs[0].started.value(), 720);
    // Datasets answered 403: nothing linked, no warning.
    EXPECT_TRUE(load.reads.empty());
    // A DAG id with a blank is never put into a request path.
    EXPECT_TRUE(import.jobs[1].runs.empty());
    // This DAG gets no details request because of its id, so its zone is the listing's or the
    // fallback.
    EXPECT_EQ(import.jobs[1].schedule->tz, "UTC");

    const auto sent = requests();
    for (const Value& request : sent)
        EXPECT_EQ(request["authorization"], "Basic YWRtaW46cHc=") << request["url"];
    EXPECT_EQ(sent.front()["url"], "/two/api/v1/dags?limit=1");
    EXPECT_NE(sent[1]["accept"].get<std::string>().find("application/json"), std::string::npos);
    // The full list also shows what is not sent: no details request for load_orders, whose zone
    // the listing gave, and nothing for the DAG with a blank in its id or the one without an id.
    EXPECT_EQ(urls(), (std::vector<std::string>{"/two/api/v1/dags?limit=1", "/two/api/v1/dags?limit=100&offset=0",
                                                "/two/api/v1/datasets?limit=100&offset=0",
                                                "/two/api/v1/dags/load_orders/dagRuns?limit=20&order_by=-start_date"}));
    // "1 of 3" counts the DAGs listed, including the one without an id, although two jobs result.
    EXPECT_EQ(result.progress, (std::vector<std::string>{"Connecting to Airflow\u2026", "Reading DAGs\u2026",
                                                         "Reading datasets\u2026", "Reading DAG runs 1 of 3\u2026"}));
}

TEST_F(AirflowImport, VersionThreeSignsInAndReadsAssets) {
    const auto result = run(base("three"), "admin", "pw");
    ASSERT_TRUE(result.read) << error_text(result);
    const auto sent = requests();
    ASSERT_GE(sent.size(), 3U);
    // The order matters: the version 1 probe is answered with 404, then comes the sign-in, then
    // everything else under version 2.
    EXPECT_EQ(sent[0]["url"], "/three/api/v1/dags?limit=1");
    EXPECT_EQ(sent[1]["method"], "POST");
    EXPECT_EQ(sent[1]["url"], "/three/auth/token");
    EXPECT_EQ(Value::parse(sent[1]["body"].get<std::string>()), (Value{{"username", "admin"}, {"password", "pw"}}));
    // The password travels in the body alone; the sign-in request carries no Authorization header.
    EXPECT_EQ(sent[1]["authorization"], "");
    // From the third request on, the token from the sign-in has replaced the Basic credentials.
    for (std::size_t at = 2; at < sent.size(); ++at) {
        EXPECT_EQ(sent[at]["authorization"], "Bearer tok3n");
        EXPECT_TRUE(sent[at]["url"].get<std::string>().starts_with("/three/api/v2/")) << sent[at]["url"];
    }
    const auto& jobs = result.read->import.jobs;
    ASSERT_EQ(jobs.size(), 2U);
    // The repeated URI is expected, since read_datasets adds one entry per producing task and
    // keeps duplicates.
    EXPECT_EQ(jobs[0].writes, (std::vector<std::string>{"s3://lake/orders", "s3://lake/orders"}));
    EXPECT_EQ(jobs[1].reads, (std::vector<std::string>{"s3://lake/orders"}));
    // The zone came from the details; the preset is described in it.
    EXPECT_EQ(jobs[0].schedule, core::schedule::describe_cron("0 0 * * *", "Europe/Amsterdam"));
    // A DAG started by its datasets has no cron to describe, so it gets a fixed sentence.
    EXPECT_EQ(jobs[1].schedule->text, "When the datasets it reads are updated");

    // A token alone goes straight to version 2 as the bearer.
    std::ofstream(*log_, std::ios::trunc);
    // An empty user name makes the secret a bearer token. The probe still runs, but no token is
    // requested.
    const auto token = run(base("three"), "", "tok3n");
    ASSERT_TRUE(token.read) << error_text(token);
    EXPECT_EQ(std::ranges::count(urls(), std::string("/three/auth/token")), 0);
}

TEST_F(AirflowImport, RefusalsAndFailures) {
    struct Case {
        std::string url;
        std::string user;
        std::string secret;
        std::string error;
        // Whether the replay server should see a request; false where the import must stop before
        // sending.
        bool sends;
    };
    // The 401 of `locked` is reported as Airflow and that of `three` as Airflow sign-in, which
    // tells the two steps apart. The address with a user name and password is refused, and the
    // message must show it without them. Names under .invalid are reserved and do not resolve, so
    // that case cannot reach a real host.
    const std::vector<Case> cases{
        {base("locked"), "admin", "pw", "sign-in failed: Airflow did not accept the credentials (401 Unauthorized)",
         true},
        {base("three"), "admin", "wrong", "sign-in failed: Airflow sign-in did not accept the credentials (401 Unauthorized)",
         true},
        {base("notoken"), "admin", "pw", "sign-in failed: Airflow did not return an access token", true},
        {fmt::format("http://admin:pw@127.0.0.1:{}/two", server_->port()), "", "",
         fmt::format("'http://127.0.0.1:{}/two' is not an http(s) address", server_->port()), false},
        {"http://airflow.invalid", "admin", "pw",
         "Airflow credentials are only sent over https (or to 127.0.0.1)", false},
        {"ftp://x", "", "", "'ftp://x' is not an http(s) address", false},
    };
    for (const Case& c : cases) {
        // Emptied for each case, or a request from an earlier one would count for this one.
        std::ofstream(*log_, std::ios::trunc);
        const auto result = run(c.url, c.user, c.secret);
        EXPECT_EQ(error_text(result), c.error) << c.url;
        EXPECT_EQ(!requests().empty(), c.sends) << c.url;
    }
    // Nothing listens on port 1.
    const auto unreachable = run("http://127.0.0.1:1", "", "");
    // Only the start is compared, as the rest depends on the system's own wording.
    EXPECT_TRUE(error_text(unreachable).starts_with("could not reach the service: ")) << error_text(unreachable);
}

TEST_F(AirflowImport, RunsAndZonesForTheFirst400Dags) {
    // No credentials: the deployment is read without an Authorization header.
    const auto result = run(base("many"), "", "");
    ASSERT_TRUE(result.read) << error_text(result);
    // All 450 DAGs become jobs; the limit of 400 cuts only runs and zones, as the warning says.
    EXPECT_EQ(result.read->import.jobs.size(), 450U);
    EXPECT_EQ(result.read->warnings, std::vector<std::string>{"Runs and time zones read for the first 400 of 450 DAGs."});
    std::vector<std::string> run_texts;
    for (const std::string& text : result.progress)
        if (text.starts_with("Reading DAG runs")) run_texts.push_back(text);
    // One text for every tenth of 400 DAGs, at positions 0, 10, up to 390, shown as 1, 11, up to
    // 391.
    ASSERT_EQ(run_texts.size(), 40U);
    EXPECT_EQ(run_texts.front(), "Reading DAG runs 1 of 400\u2026");
    EXPECT_EQ(run_texts[1], "Reading DAG runs 11 of 400\u2026");
    EXPECT_EQ(run_texts.back(), "Reading DAG runs 391 of 400\u2026");
    const auto sent = urls();
    // The listing gives no zone here, so each of the first 400 DAGs needs its details.
    EXPECT_EQ(std::ranges::count_if(sent, [](const std::string& url) { return url.ends_with("/details"); }), 400);
    // The question mark in the prefix leaves out the paths of single DAGs, which go on with a
    // slash.
    EXPECT_EQ(std::ranges::count_if(sent, [](const std::string& url) { return url.starts_with("/many/api/v1/dags?"); }),
              6); // the probe and five pages
}

// Goes through import_scheduler_source instead of import_airflow, which itself adds no summary and
// sets no `source`.
TEST_F(AirflowImport, TheImportFlowPutsTheSummaryFirst) {
    sched::Source source{sched::Source::Airflow{.url = base("two"), .user = "admin", .secret = base::Secret(std::string("pw"))}};
    const auto result = import_scheduler_source(source, [](const std::string&) {});
    ASSERT_TRUE(result) << core::repo::fmt_connector_error(result.error());
    EXPECT_EQ(result->warnings, std::vector<std::string>{"Read 2 Airflow jobs (2 with a schedule)."});
    EXPECT_EQ(result->import.source, "airflow");
}

// Needs no server, hence outside the fixture. Only a count of one takes the singular; zero is
// plural.
TEST(SchedulerSummary, CountsAndPlural) {
    EXPECT_EQ(scheduler_summary(1, "Airflow", 0), "Read 1 Airflow job (0 with a schedule).");
    EXPECT_EQ(scheduler_summary(0, "AWS", 0), "Read 0 AWS jobs (0 with a schedule).");
    EXPECT_EQ(scheduler_summary(12, "Prefect", 9), "Read 12 Prefect jobs (9 with a schedule).");
}

} // namespace
} // namespace quav::app::connectors::schedulers
