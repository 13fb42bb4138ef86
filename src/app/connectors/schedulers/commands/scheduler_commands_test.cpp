/*
 * Sends scheduler_import through the dispatcher and checks the reply and the model in the app's
 * state. The cases cover a plain merge, repeated reads of schedule files while review is on, and
 * requests that fail with a text as their body. The document is read under its lock, which has to
 * be released before the next command.
 */
#include "app/connectors/schedulers/commands/scheduler_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "app/review_switch.hpp"
#include "base/test_source_dir.hpp"
#include "core/interchange/outside_tool_test_support.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using testing::call_ok;

std::string fixture(std::string_view name) {
    return std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/schedulers/" + std::string(name);
}

TEST(SchedulerImportCommand, MergesAScheduleFileWithTheSummaryFirst) {
    App app;
    const nlohmann::json args{{"source", {{"tool", "file"}, {"path", fixture("jobs.json")}, {"default_ns", " "}}}};
    const auto reply = call(app.dispatcher, "scheduler_import", args.dump());
    ASSERT_TRUE(reply.ok) << reply.body;
    const auto body = nlohmann::json::parse(reply.body);
    EXPECT_EQ(body["stats"]["warnings"][0], "Read 3 Airflow jobs (1 with a schedule).");
    auto document = app.states.document.lock();
    const auto& model = document->model;
    ASSERT_NE(core::model::find_element(model, "sched:schedule:jobs.json/load"), nullptr);
    // Properties are text, so the interval is compared with "20" and not with a number.
    EXPECT_EQ(core::model::find_element(model, "sched:schedule:jobs.json/load")->properties.at("schedule.minutes"), "20");
}

// False for an unknown id too, so an EXPECT_FALSE on this does not show that the element exists.
bool tagged_stale(const core::model::Model& model, std::string_view id) {
    const auto* element = core::model::find_element(model, id);
    return element != nullptr && std::ranges::find(element->tags, "stale") != element->tags.end();
}

// Each schedule file is a source of its own: a second, unrelated file is no re-sync of the first,
// so it lands in the model and leaves the first's jobs alone, while reading the first file again
// still waits for review with the job it lost.
TEST(SchedulerImportCommand, ReSyncsAreScopedByTheScheduleFile) {
    namespace it = core::interchange::testing;
    it::ScratchFolder folder;
    // The condition makes load depend on extract; the later version of the file loses load.
    const std::string jil = "insert_job: extract   job_type: CMD\nmachine: etl-1\n\n"
                            "insert_job: load   job_type: CMD\ncondition: s(extract)\n";
    it::write_file(folder / "nightly.jil", jil);
    it::write_file(folder / "billing.jil", "insert_job: invoice   job_type: CMD\n");
    const auto import = [&](std::string_view file) {
        const nlohmann::json args{{"source", {{"tool", "file"}, {"path", (folder / file).string()}}}};
        return args.dump();
    };
    // Review is on from the start, yet the first read of each file still goes straight into the
    // model, which the null drafts show.
    set_review_switch(core::draft::ReviewSyncs::on);
    App app;

    const auto first = call_ok(app.dispatcher, "scheduler_import", import("nightly.jil"));
    EXPECT_TRUE(first["summary"]["draft"].is_null());
    const auto second = call_ok(app.dispatcher, "scheduler_import", import("billing.jil"));
    EXPECT_TRUE(second["summary"]["draft"].is_null()) << second["summary"].dump();
    EXPECT_EQ(second["summary"]["elements_added"], 2);
    EXPECT_EQ(second["summary"]["stale"], 0);
    {
        // The block ends the lock before the next import, which has to reach the same document.
        auto document = app.states.document.lock();
        EXPECT_TRUE(document->model.drafts.empty());
        EXPECT_NE(core::model::find_element(document->model, "sched:autosys:billing.jil/invoice"), nullptr);
        EXPECT_FALSE(tagged_stale(document->model, "sched:autosys:nightly.jil/extract"));
    }

    // Drops load and changes the machine of extract, so this read differs from the first in both a
    // lost and an edited job.
    it::write_file(folder / "nightly.jil", "insert_job: extract   job_type: CMD\nmachine: etl-2\n");
    const auto again = call_ok(app.dispatcher, "scheduler_import", import("nightly.jil"));
    ASSERT_TRUE(again["summary"]["draft"].is_number_unsigned()) << again["summary"].dump();
    EXPECT_EQ(again["summary"]["stale"], 1);
    {
        auto document = app.states.document.lock();
        ASSERT_EQ(document->model.drafts.size(), 1U);
        EXPECT_FALSE(tagged_stale(document->model, "sched:autosys:nightly.jil/load")) << "the model waits for review";
        // The draft keeps the proposed model as JSON, so it is parsed before its tags can be
        // looked at.
        const auto proposed = core::model::read_model_json(document->model.drafts[0]->model);
        ASSERT_TRUE(proposed);
        EXPECT_TRUE(tagged_stale(*proposed, "sched:autosys:nightly.jil/load"));
        EXPECT_FALSE(tagged_stale(*proposed, "sched:autosys:billing.jil/invoice"));
    }

    // The other file's re-sync waits beside it instead of replacing it.
    it::write_file(folder / "billing.jil", "insert_job: invoice   job_type: BOX\n");
    // The job type went from CMD to BOX, which gives this re-sync a change to propose.
    const auto other = call_ok(app.dispatcher, "scheduler_import", import("billing.jil"));
    EXPECT_EQ(other["summary"]["draft"], 1);
    auto document = app.states.document.lock();
    ASSERT_EQ(document->model.drafts.size(), 2U);
    // The file name is part of the draft's source, which keeps the two waiting drafts apart.
    EXPECT_EQ(document->model.drafts[0]->source, "autosys sched:autosys:nightly.jil");
    EXPECT_EQ(document->model.drafts[1]->source, "autosys sched:autosys:billing.jil");
}

TEST(SchedulerImportCommand, RefusalsEndTheRunWithTheirText) {
    App app;
    // Each case stops before any job is read: a secret of two spaces counts as missing, an address
    // with a user and password is refused, and the file does not exist.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"source":{"tool":"fivetran","key":"k","secret":"  "}})", "Fivetran needs an API key and secret"},
        {R"({"source":{"tool":"airflow","url":"http://u:p@h"}})",
         "credentials in the address are not accepted: enter it as 'http://h'"},
        {R"({"source":{"tool":"file","path":"/nonexistent/jobs.csv"}})",
         "could not read /nonexistent/jobs.csv: No such file or directory"},
    };
    for (const auto& [args, text] : cases) {
        const auto reply = call(app.dispatcher, "scheduler_import", args);
        EXPECT_FALSE(reply.ok) << args;
        // A failed reply carries the plain text as its body, not JSON, so it is compared directly.
        EXPECT_EQ(reply.body, text) << args;
    }
}

} // namespace
} // namespace quav::app::commands
