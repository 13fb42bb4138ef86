/*
 * Sends dbt_import through the command dispatcher, with a fixture project on disk and an https
 * replay server in place of dbt Cloud. The server, certificates, environment and project folder
 * are shared by the whole suite, while each test makes its own App with an empty model. Tests
 * script the job pages, call the command and then check the reply, the logged requests and the
 * model in the document.
 */
#include "app/connectors/dbt/commands/dbt_commands.hpp"
#include "base/json/full_value.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "core/model/lookup.hpp"
#include "platform/replay_server_test_support.hpp"
#include "base/test_source_dir.hpp"
#include "support/scoped_environment.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;
using platform::testing::TestCertificates;
using testing::App;
using testing::call;
using Json = nlohmann::json;

// One https replay server for the suite, which the dbt Cloud address and the test CA name while
// it runs.
class DbtImport : public ::testing::Test {
protected:
    // The order matters: the server needs the certificates, and the environment needs both the
    // certificate file and the server's address.
    static void SetUpTestSuite() {
        certificates_ = new TestCertificates();
        server_ = new ReplayServer(ReplayServer::Scheme::https, certificates_);
        environment_ = new checks::ScopedEnvironment{{"RUVEK_TEST_CA_FILE", certificates_->ca_file()},
                                                     {"RUVEK_BASE_URL_DBT_CLOUD", server_->origin()}};
        // The process id in the folder name keeps test processes that run at the same time apart.
        project_ = new fs::path(fs::temp_directory_path() / fmt::format("quav-dbt-command-{}", ::getpid()));
        // The fixtures are copied under the plain names manifest.json and catalog.json into the
        // target folder, where the import looks for them. Overwriting lets the copy succeed when a
        // folder of that name was left behind.
        fs::create_directories(*project_ / "target");
        for (const auto* name : {"manifest", "catalog"})
            fs::copy_file(fmt::format("{}/tests/fixtures/dbt/{}_1.12.json", QUAV_SOURCE_DIR, name),
                          *project_ / "target" / fmt::format("{}.json", name), fs::copy_options::overwrite_existing);
    }
    // Taken down in reverse: the environment goes first, while the server and certificates it
    // names still exist, and the server before the certificates it was given.
    static void TearDownTestSuite() {
        delete environment_;
        delete server_;
        delete certificates_;
        fs::remove_all(*project_);
        delete project_;
    }
    // The server outlives each test, so without clearing the log a test that counts requests would
    // also see those of earlier tests.
    void SetUp() override {
        ASSERT_TRUE(certificates_->valid());
        server_->clear_log();
    }

    // The cloud half is null only when account and token are both empty. A token of spaces still
    // produces an object, which the test of the ignored cloud half depends on.
    static Json args(std::string_view account, std::string_view token, std::string_view host = "") {
        Json cloud = nullptr;
        if (!account.empty() || !token.empty()) cloud = {{"account", account}, {"token", token}, {"host", host}};
        return {{"options", {{"path", project_->string()}, {"host", ""}}}, {"cloud", cloud}};
    }

    // The document stays locked just for this expression, so the count can be taken between two
    // commands.
    static std::size_t element_count(App& app) { return app.states.document.lock()->model.elements.size(); }

    static TestCertificates* certificates_;
    static ReplayServer* server_;
    static fs::path* project_;
    static checks::ScopedEnvironment* environment_;
};

TestCertificates* DbtImport::certificates_ = nullptr;
ReplayServer* DbtImport::server_ = nullptr;
fs::path* DbtImport::project_ = nullptr;
checks::ScopedEnvironment* DbtImport::environment_ = nullptr;

ScriptedReply reply(int status, std::string body) {
    ScriptedReply scripted;
    scripted.status = status;
    scripted.body = std::move(body);
    return scripted;
}

// A "List jobs" page: `count` jobs from `first`, with the account's total.
std::string jobs_page(int first, int count, int total, const std::vector<int>& deleted = {}) {
    Json data = Json::array();
    // Ids run from `first` to first + count - 1, so a page from 101 with 30 jobs ends at 130. The
    // special jobs 1, 2 and 3 occur only on a page that covers those ids.
    for (int id = first; id < first + count; ++id) {
        Json job = {{"id", id},
                    {"account_id", 12},
                    {"project_id", 3},
                    {"name", fmt::format("job {}", id)},
                    {"state", 1},
                    {"job_type", "scheduled"},
                    {"execute_steps", {"dbt build"}},
                    {"triggers", {{"schedule", false}}},
                    {"schedule", {{"cron", "0 * * * *"}}}};
        // State 2 marks a deleted job; the others keep state 1.
        if (std::ranges::find(deleted, id) != deleted.end()) job["state"] = 2;
        // Job 1 is the one job with its schedule switched on. The others carry a cron text too,
        // but with the trigger off.
        if (id == 1) {
            job["name"] = "Nightly";
            job["triggers"]["schedule"] = true;
            job["schedule"]["cron"] = "0 2 * * *";
        }
        // Job 2 runs on the completion of job 1, which gives the import a dependency between two
        // jobs.
        if (id == 2)
            job["job_completion_trigger_condition"] = {
                {"condition", {{"job_id", 1}, {"project_id", 3}, {"statuses", {10}}}}};
        // A "ci" job is listed by the service but expected to be left out of the model.
        if (id == 3) job["job_type"] = "ci";
        data.push_back(std::move(job));
    }
    return Json{{"status", {{"code", 200}, {"is_success", true}}},
                {"data", data},
                {"extra", {{"filters", {{"limit", 100}}}, {"pagination", {{"count", count}, {"total_count", total}}}}}}
        .dump();
}

// Account 12 has 130 jobs, read as a page of 100 and a page of 30. The account and token are
// passed with spaces around them, and the request targets and the authorization header show them
// trimmed.
TEST_F(DbtImport, ReadsTheProjectAndEveryPageOfJobsThenMergesOnce) {
    server_->script("/api/v2/accounts/12/jobs/?limit=100&offset=0", reply(200, jobs_page(1, 100, 130, {50, 51, 52})));
    server_->script("/api/v2/accounts/12/jobs/?limit=100&offset=100", reply(200, jobs_page(101, 30, 130)));
    App app(core::model::Model{});
    const auto reply = call(app.dispatcher, "dbt_import", args(" 12 ", " secret-token ").dump());
    ASSERT_TRUE(reply.ok) << reply.body;

    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].target, "/api/v2/accounts/12/jobs/?limit=100&offset=0");
    EXPECT_EQ(requests[1].target, "/api/v2/accounts/12/jobs/?limit=100&offset=100");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Token secret-token");
    EXPECT_EQ(requests[0].headers.at("accept"), "application/json");

    const auto body = Json::parse(reply.body);
    // 130 listed, three deleted, one "ci" job.
    EXPECT_EQ(
        body["stats"]["warnings"],
        Json::array(
            {"Read manifest.json and catalog.json (duckdb adapter). Read 126 dbt Cloud jobs with their schedules."}));
    // The token must not leak into the reply, neither in a warning nor elsewhere.
    EXPECT_EQ(reply.body.find("secret-token"), std::string::npos);

    // Locked after the command has finished and held to the end of the test, because `model`
    // refers into the locked document.
    auto document = app.states.document.lock();
    const auto& model = document->model;
    EXPECT_NE(core::model::find_element(model, "sqlobj:dbt-duckdb/jaffle_shop.main.orders"), nullptr);
    EXPECT_EQ(core::model::find_element(model, "dbtcloud:12/job/50"), nullptr);
    EXPECT_EQ(core::model::find_element(model, "dbtcloud:12/job/3"), nullptr);
    const auto* after = core::model::find_element(model, "dbtcloud:12/job/2");
    ASSERT_NE(after, nullptr);
    // The text uses the name of job 1, so the trigger's job_id was resolved to a listed job.
    EXPECT_EQ(after->properties.at("schedule"), "After Nightly finishes");
    const auto* nightly = core::model::find_element(model, "dbtcloud:12/job/1");
    EXPECT_EQ(nightly->properties.at("schedule.cron"), "0 2 * * *");
    // Counting, where a search would do to find one, also proves that the link between the jobs
    // was not added twice.
    const auto then_runs = std::ranges::count_if(model.relationships, [&](const auto& r) {
        return r->source == "dbtcloud:12/job/1" && r->target == "dbtcloud:12/job/2" && r->label == "then runs";
    });
    EXPECT_EQ(then_runs, 1);
}

// Elements keep their ids between imports, so the second run finds everything present and adds
// zero elements and relationships. With no cloud half, the project's note is the only warning.
TEST_F(DbtImport, ASecondImportOfTheSameProjectAddsNothing) {
    App app(core::model::Model{});
    ASSERT_TRUE(call(app.dispatcher, "dbt_import", args("", "").dump()).ok);
    const std::size_t first = element_count(app);
    const auto again = call(app.dispatcher, "dbt_import", args("", "").dump());
    ASSERT_TRUE(again.ok) << again.body;
    const auto body = Json::parse(again.body);
    EXPECT_EQ(body["summary"]["elements_added"], 0);
    EXPECT_EQ(body["summary"]["relationships_added"], 0);
    EXPECT_EQ(element_count(app), first);
    EXPECT_EQ(body["stats"]["warnings"], Json::array({"Read manifest.json and catalog.json (duckdb adapter)."}));
}

// The project itself is readable in each of these calls, so an unchanged element count shows that
// its contents were dropped together with the failed cloud half.
TEST_F(DbtImport, ACloudFailureMergesNothingNotEvenTheProject) {
    // Each kind of failure has an account number of its own, so the request picks its reply by
    // account.
    server_->script("/api/v2/accounts/21/jobs/", reply(401, R"({"status":{"code":401}})"));
    server_->script("/api/v2/accounts/13/jobs/", reply(500, "oops"));
    server_->script("/api/v2/accounts/14/jobs/", reply(200, "not json"));
    App app(core::model::Model{});
    const std::size_t before = element_count(app);
    // The first two cases fail on the service's answer, the last two on the input: an account id
    // with a letter in it, and a host given as a URL.
    const std::vector<std::pair<Json, std::string>> cases = {
        {args("21", "t"), "sign-in failed: dbt Cloud did not accept the token for this account"},
        {args("13", "t"), "dbt Cloud answered 500 Internal Server Error"},
        {args("12a", "t"), "the dbt Cloud account id is a number (in the URL after /accounts/)"},
        {args("12", "t", "http://x"), "'http://x' is not a dbt Cloud host name"},
    };
    for (const auto& [request, text] : cases) {
        const auto reply = call(app.dispatcher, "dbt_import", request.dump());
        EXPECT_FALSE(reply.ok) << request.dump();
        EXPECT_EQ(reply.body, text);
    }
    // Kept out of the table because only the start of the message is fixed; the table compares
    // whole texts.
    const auto unreadable = call(app.dispatcher, "dbt_import", args("14", "t").dump());
    EXPECT_FALSE(unreadable.ok);
    // The service answered, in something other than JSON.
    EXPECT_TRUE(unreadable.body.starts_with("unexpected response: ")) << unreadable.body;
    EXPECT_EQ(element_count(app), before);
    // The refused host was never asked.
    for (const auto& request : server_->requests())
        EXPECT_TRUE(request.target.starts_with("/api/v2/accounts/")) << request.target;
}

// A missing project is an error that names the folder and the dbt commands to run. A token of
// spaces is not an error: the import succeeds with the project alone.
TEST_F(DbtImport, ProjectFailuresAndAnIgnoredCloudHalf) {
    App app(core::model::Model{});
    const auto missing =
        call(app.dispatcher, "dbt_import", R"({"options":{"path":"/nonexistent/project"},"cloud":null})");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.body, "no manifest.json in /nonexistent/project or its target folder; run `dbt compile` or "
                            "`dbt docs generate` first");

    const auto blank_token = call(app.dispatcher, "dbt_import", args("12", "  ").dump());
    ASSERT_TRUE(blank_token.ok) << blank_token.body;
    EXPECT_EQ(Json::parse(blank_token.body)["stats"]["warnings"][0],
              "Read manifest.json and catalog.json (duckdb adapter).");
    // The log covers both calls above, so neither of them contacted the service.
    EXPECT_TRUE(server_->requests().empty());
}

} // namespace
} // namespace quav::app::commands
