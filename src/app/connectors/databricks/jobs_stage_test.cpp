/*
 * Runs read_jobs_stage against a replay server that answers with scripted replies. A test first
 * scripts the workspace, then calls run(), which collects the result and the progress texts, and
 * last compares records, warnings and request counts. The scripted targets spell out the stage's
 * query strings, so a change to a parameter or to the order of parameters there has to be made
 * here too.
 */
#include "app/connectors/databricks/jobs_stage.hpp"
#include "base/json/full_value.hpp"

#include "base/base64.hpp"
#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::app::connectors::databricks {
namespace {

using Json = nlohmann::json;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;
using Texts = std::vector<std::string>;

// A workspace of jobs, pipelines and notebooks on the replay server.
class JobsWorkspace {
public:
    // Scripts an empty pipeline list, so tests that are not about pipelines get no warning from
    // that step. The target has no query, yet it answers the listing request, which carries
    // max_results.
    JobsWorkspace() : server(ReplayServer::Scheme::http) {
        server.script("/api/2.0/pipelines", {.body = R"({"statuses": []})"});
    }

    // Chains the pages by token: page 0 answers the request without a token, and page `at` answers
    // the token j{at} named by the page before. With two pages the first reply names j1 and the
    // second has no token, which ends the listing.
    void jobs(const std::vector<Json>& pages) {
        for (std::size_t at = 0; at < pages.size(); ++at) {
            std::string target = "/api/2.2/jobs/list?expand_tasks=true&limit=100";
            if (at > 0) target += fmt::format("&page_token=j{}", at);
            Json page = pages[at];
            if (at + 1 < pages.size()) page["next_page_token"] = fmt::format("j{}", at + 1);
            server.script(target, {.body = page.dump()});
        }
    }
    // One export takes two replies: the status with the object id and language, then the content
    // in base64. Every notebook gets the object id 7.
    void notebook(std::string_view path, std::string_view source, std::string_view language = "PYTHON") {
        server.script("/api/2.0/workspace/get-status?path=" + form_encode(path),
                      {.body = Json{{"object_id", 7}, {"language", language}}.dump()});
        server.script("/api/2.0/workspace/export?path=" + form_encode(path) + "&format=SOURCE",
                      {.body = Json{{"content", base::encode_base64(source)}}.dump()});
    }
    DbxClient client() const { return *databricks_http_client(server.origin(), base::Secret(std::string("t"))); }
    // Matches by prefix, so requests that differ only in their query are counted together. A
    // prefix ending in "?" leaves out requests for a path below it, such as a single pipeline.
    std::size_t count(std::string_view prefix) const {
        std::size_t found = 0;
        for (const auto& request : server.requests()) found += request.target.starts_with(prefix) ? 1 : 0;
        return found;
    }

    ReplayServer server;
};

// Builds a job in the shape of the listing, with one notebook task for each path. The order of the
// paths is kept, and the expected reading order in the tests depends on it.
Json notebook_job(int id, std::initializer_list<std::string_view> paths) {
    Json tasks = Json::array();
    for (std::string_view path : paths) tasks.push_back({{"notebook_task", {{"notebook_path", path}, {"source", "WORKSPACE"}}}});
    return {{"job_id", id}, {"settings", {{"name", fmt::format("job {}", id)}, {"tasks", tasks}}}};
}

core::databricks::SyncOptions with_limit(std::uint64_t limit) {
    core::databricks::SyncOptions options;
    options.max_code_files = limit;
    return options;
}

struct StageRun {
    CoreResult<core::databricks::JobsData> data;
    Texts progress;
};

StageRun run(const JobsWorkspace& workspace, std::uint64_t limit = 300) {
    // Starts as an error, so the result can be good only when the stage itself has set it.
    StageRun result{std::unexpected(CoreError::invalid("not run")), {}};
    // The stage passes views of temporary strings, so each text is copied before the callback
    // returns.
    result.data = read_jobs_stage(workspace.client(), [&](std::string_view text) { result.progress.emplace_back(text); },
                                  with_limit(limit));
    return result;
}

// Keeps the order of reading, so a comparison checks the sequence as well as the set of paths.
Texts code_paths(const core::databricks::JobsData& data) {
    Texts paths;
    for (const auto& file : data.code_records) paths.push_back(file.path);
    return paths;
}

TEST(JobsStage, FollowsNotebooksBreadthFirstReadingEachOnce) {
    JobsWorkspace workspace;
    // The second job comes on the second page and names /etl/a again, so the queue starts as a, b,
    // a. Reading a adds c at the end, and the later repeats of a are dropped.
    workspace.jobs({Json{{"jobs", {notebook_job(1, {"/etl/a", "/etl/b"})}}}, Json{{"jobs", {notebook_job(2, {"/etl/a"})}}}});
    workspace.notebook("/etl/a",
                       "# Databricks notebook source\ndbutils.notebook.run('./c', 60)\nspark.table('main.s.t')\n");
    workspace.notebook("/etl/b", "dbutils.notebook.run('/etl/a', 60)\n");
    // A cycle: c starts a again.
    workspace.notebook("/etl/c", "dbutils.notebook.run('../etl/a', 60)\n", "SCALA");
    const StageRun done = run(workspace);
    ASSERT_TRUE(done.data) << fmt_core_error(done.data.error());
    EXPECT_EQ(done.data->job_records.size(), 2u);
    EXPECT_EQ(code_paths(*done.data), (Texts{"/etl/a", "/etl/b", "/etl/c"}));
    EXPECT_EQ(done.data->code_records[0].object_id, "7");
    // The exported notebook's header is its first line: the table is read on the third.
    EXPECT_EQ(done.data->code_records[0].scan.lines.at("main.s.t"), 3u);
    EXPECT_EQ(workspace.count("/api/2.0/workspace/export"), 3u) << "each notebook exported once";
    // At /etl/a two more paths wait, which gives 3. At /etl/b one is read and two wait (the
    // repeated a and c), which gives 4. At /etl/c two are read and the a queued by b waits, which
    // gives 4 again.
    EXPECT_EQ(done.progress, (Texts{"Reading job definitions…", "Reading Lakeflow pipelines…",
                                    "Reading job code 1 of 3+: /etl/a", "Reading job code 2 of 4+: /etl/b",
                                    "Reading job code 3 of 4+: /etl/c"}));
    EXPECT_TRUE(done.data->stage_warnings.empty());
}

TEST(JobsStage, OneUnreadableNotebookWarnsAndTheOthersAreRead) {
    JobsWorkspace workspace;
    workspace.jobs({Json{{"jobs", {notebook_job(1, {"/locked", "/gone", "/open"})}}}});
    // The two statuses take different ways through the stage: a 403 comes back as an error with
    // its text, a 404 as a success without an object. Both leave a warning, and /open is still
    // read after them.
    workspace.server.script("/api/2.0/workspace/get-status?path=" + form_encode("/locked"),
                            {.status = 403, .body = R"({"message":"no access"})"});
    workspace.server.script("/api/2.0/workspace/get-status?path=" + form_encode("/gone"),
                            {.status = 404, .body = R"({"message":"missing"})"});
    workspace.notebook("/open", "x = 1\n");
    const StageRun done = run(workspace);
    ASSERT_TRUE(done.data) << fmt_core_error(done.data.error());
    EXPECT_EQ(code_paths(*done.data), (Texts{"/open"}));
    ASSERT_EQ(done.data->stage_warnings.size(), 2u);
    // Only the start is compared, because the rest of the text comes from the error formatter.
    EXPECT_TRUE(done.data->stage_warnings[0].starts_with("/locked could not be read (Databricks returned 403"))
        << done.data->stage_warnings[0];
    EXPECT_EQ(done.data->stage_warnings[1], "/gone was not found or could not be exported.");
}

TEST(JobsStage, TheFileLimitStopsTheQueue) {
    JobsWorkspace workspace;
    workspace.jobs({Json{{"jobs", {notebook_job(1, {"/a", "/b"})}}}});
    workspace.notebook("/a", "");
    workspace.notebook("/b", "");
    // The limit is met at /a, before any export, and the stage returns there, so /b adds no second
    // warning.
    const StageRun none = run(workspace, 0);
    ASSERT_TRUE(none.data);
    EXPECT_TRUE(none.data->code_records.empty());
    EXPECT_EQ(none.data->stage_warnings, (Texts{"Stopped after 0 notebooks/files; raise the limit to read more."}));
    // /a uses up the limit and the loop stops at /b.
    const StageRun one = run(workspace, 1);
    EXPECT_EQ(code_paths(*one.data), (Texts{"/a"}));

    JobsWorkspace empty;
    // A reply without "jobs" gives an empty queue, so the loop that tests the limit is never
    // entered, even with a limit of 0.
    empty.jobs({Json::object()});
    const StageRun nothing = run(empty, 0);
    ASSERT_TRUE(nothing.data);
    EXPECT_TRUE(nothing.data->stage_warnings.empty()) << "no paths, no limit reached";
}

TEST(JobsStage, AJobWithMoreTasksIsReadWholeFromItsOwnReply) {
    JobsWorkspace workspace;
    Json listed = notebook_job(5, {"/first"});
    // The list shows one task and this flag, which is what makes the stage ask for the job itself.
    listed["has_more"] = true;
    workspace.jobs({Json{{"jobs", {listed}}}});
    // This page repeats /first, as the job's own reply starts from its first task. The expected
    // paths hold it once, which proves that the listed tasks are replaced and not added to.
    workspace.server.script("/api/2.2/jobs/get?job_id=5",
                            {.body = Json{{"job_id", 5},
                                          {"settings", notebook_job(5, {"/first", "/second"})["settings"]},
                                          {"next_page_token", "t2"}}
                                         .dump()});
    workspace.server.script("/api/2.2/jobs/get?job_id=5&page_token=t2",
                            {.body = Json{{"settings", notebook_job(5, {"/third"})["settings"]}}.dump()});
    // The stage goes on to export every path it found, so each of the three needs its replies.
    for (const char* path : {"/first", "/second", "/third"}) workspace.notebook(path, "");
    const StageRun done = run(workspace);
    ASSERT_TRUE(done.data) << fmt_core_error(done.data.error());
    ASSERT_EQ(done.data->job_records.size(), 1u);
    EXPECT_EQ(done.data->job_records[0].code_paths, (Texts{"/first", "/second", "/third"}));
}

TEST(JobsStage, PipelinesArePagedUntilEnoughAndTheirModeRead) {
    JobsWorkspace workspace;
    workspace.jobs({Json::object()});
    auto page = [](int from, int count) {
        Json statuses = Json::array();
        for (int at = from; at < from + count; ++at) statuses.push_back({{"pipeline_id", fmt::format("p{}", at)}, {"name", fmt::format("n{}", at)}});
        return statuses;
    };
    Json first{{"statuses", page(0, 100)}, {"next_page_token", "x1"}};
    // The first page holds 102 entries, of which 101 are kept: the one without an id is skipped,
    // and the one whose name is a number gets the fallback name at index 100.
    first["statuses"].push_back({{"name", "no id"}});
    first["statuses"].push_back({{"pipeline_id", "nameless"}, {"name", 3}});
    workspace.server.script("/api/2.0/pipelines?max_results=100", {.body = first.dump()});
    workspace.server.script("/api/2.0/pipelines?max_results=100&page_token=x1",
                            {.body = Json{{"statuses", page(100, 150)}, {"next_page_token", "x2"}}.dump()});
    // Still names a token, x3, so the listing ends here because of the threshold and not for want
    // of a next page.
    workspace.server.script("/api/2.0/pipelines?max_results=100&page_token=x2",
                            {.body = Json{{"statuses", page(250, 100)}, {"next_page_token", "x3"}}.dump()});
    workspace.server.script("/api/2.0/pipelines/p0", {.body = R"({"spec": {"continuous": true}})"});
    // The wrong type on purpose: only a JSON true may set the flag.
    workspace.server.script("/api/2.0/pipelines/p1", {.body = R"({"spec": {"continuous": "yes"}})"});
    const StageRun done = run(workspace);
    ASSERT_TRUE(done.data);
    const auto& pipelines = done.data->pipeline_records;
    // 101 from the first page, then 150 make 251, which is below 300, so a third page of 100 is
    // read and kept whole.
    ASSERT_EQ(pipelines.size(), 351u) << "the page that reaches 300 is the last";
    EXPECT_EQ(workspace.count("/api/2.0/pipelines?"), 3u);
    EXPECT_TRUE(pipelines[0].continuous);
    EXPECT_FALSE(pipelines[1].continuous);
    EXPECT_EQ(pipelines[100].name, "Pipeline");
    EXPECT_EQ(pipelines[100].id, "nameless");

    JobsWorkspace failing;
    failing.jobs({Json::object()});
    // Scripts the target of the constructor again, and this later reply is the one the stage gets.
    failing.server.script("/api/2.0/pipelines", {.status = 500, .body = R"({"message":"down"})"});
    const StageRun warned = run(failing);
    ASSERT_TRUE(warned.data);
    EXPECT_TRUE(warned.data->pipeline_records.empty());
    ASSERT_EQ(warned.data->stage_warnings.size(), 1u);
    EXPECT_TRUE(warned.data->stage_warnings[0].starts_with("Lakeflow pipelines not read (")) << warned.data->stage_warnings[0];
}

// Checks that the error of the listing reaches the caller with its status, where the other reads
// would leave a warning.
TEST(JobsStage, AFailedJobListingEndsTheStage) {
    JobsWorkspace workspace;
    workspace.server.script("/api/2.2/jobs/list", {.status = 403, .body = R"({"message":"no"})"});
    const StageRun done = run(workspace);
    ASSERT_FALSE(done.data);
    EXPECT_EQ(done.data.error().status, 403);
}

} // namespace
} // namespace quav::app::connectors::databricks
