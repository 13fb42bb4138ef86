#include "app/commands/scheduler_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "core/model/lookup.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;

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
    EXPECT_EQ(core::model::find_element(model, "sched:schedule:jobs.json/load")->properties.at("schedule.minutes"), "20");
}

TEST(SchedulerImportCommand, RefusalsEndTheRunWithTheirText) {
    App app;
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
        EXPECT_EQ(reply.body, text) << args;
    }
}

} // namespace
} // namespace quav::app::commands
