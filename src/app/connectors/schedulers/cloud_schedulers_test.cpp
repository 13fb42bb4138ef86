/*
 * Tests both cloud imports at the point where they run a command-line tool. One test drives the
 * real aws tool against a local Moto server, others hand the import a scripted runner that answers
 * from a map, and the rest change PATH so that the default runner finds fake tools or none. The
 * checks cover the argument lists, the number of calls, the resulting jobs and the warnings, so a
 * change to an option's order or to the call cap shows up here.
 */
#include "app/connectors/schedulers/cloud_schedulers.hpp"
#include "app/connectors/schedulers/scheduler_read.hpp"
#include "base/json/full_value.hpp"

#include "support/moto_server.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quav::app::connectors::schedulers {
namespace {

namespace fs = std::filesystem;
namespace sched = core::schedulers;
using base::json::Value;

// Gives a pointer into read, valid as long as read is unchanged, or null for an unknown key. The
// callers dereference it without a check, so they look up keys the test has just listed.
const sched::SchedulerJob* job_of(const sched::SchedulerRead& read, std::string_view key) {
    for (const auto& job : read.import.jobs)
        if (job.key == key) return &job;
    return nullptr;
}

const auto kQuiet = [](const std::string&) {};

// Each AWS CLI call starts Python: runs under the ctest label heavy. The listings and their
// failures are covered by the scripted CLI below in the default run.
TEST(AwsSchedulesHeavy, RealCliAgainstMoto) {
    std::string why;
    const auto moto = checks::MotoServer::start(&why);
    if (!moto) GTEST_SKIP() << why;
    ASSERT_TRUE(moto->aws("glue create-trigger --name nightly --type SCHEDULED --schedule 'cron(0 2 * * ? *)' "
                          "--start-on-creation --actions '[{\"JobName\":\"loadA\"},{\"CrawlerName\":\"rawCrawler\"}]'"));
    // No clock time here: this trigger waits for both jobs above, which the import has to word as
    // After loadA, rawCrawler.
    ASSERT_TRUE(moto->aws("glue create-trigger --name after-load --type CONDITIONAL --start-on-creation --predicate "
                          "'{\"Logical\":\"AND\",\"Conditions\":[{\"LogicalOperator\":\"EQUALS\",\"JobName\":\"loadA\",\"State\":"
                          "\"SUCCEEDED\"},{\"LogicalOperator\":\"EQUALS\",\"CrawlerName\":\"rawCrawler\","
                          "\"CrawlState\":\"SUCCEEDED\"}]}' --actions '[{\"JobName\":\"transformB\"}]'"));
    const std::string role = "arn:aws:iam::123456789012:role/scheduler";
    const std::string lambda = "arn:aws:lambda:us-east-1:123456789012:function:refresh";
    // Two schedules start the same function and must end up in one job, whose schedule text joins
    // both parts with a semicolon.
    for (const auto& [name, expression] : {std::pair{"hourly", "rate(1 hour)"}, std::pair{"morning", "cron(0 8 * * ? *)"}})
        ASSERT_TRUE(moto->aws(fmt::format("scheduler create-schedule --name {} --schedule-expression '{}' "
                                          "--flexible-time-window Mode=OFF --target Arn={},RoleArn={}",
                                          name, expression, lambda, role)));
    ASSERT_TRUE(moto->aws("events put-rule --name nightly-rule --schedule-expression 'rate(1 day)'"));
    ASSERT_TRUE(moto->aws("events put-targets --rule nightly-rule --targets "
                          "Id=1,Arn=arn:aws:states:us-east-1:123456789012:stateMachine:nightly"));
    ASSERT_TRUE(moto->aws("events put-rule --name on-upload --event-pattern '{\"source\":[\"aws.s3\"]}'"));
    // Forgets the set-up commands, so the count of six below covers the import alone.
    moto->clear_calls();

    // The import below is called without a runner and finds aws through PATH, so this guard has to
    // stay in scope until it returns.
    const checks::PathFirst path(moto->bin());
    std::vector<std::string> progress;
    // A profile of one space counts as none, which is why the expected command line further down
    // has no --profile.
    const auto read = import_aws_schedules({.region = "us-east-1", .profile = " "},
                                           [&](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(read) << core::model::fmt_core_error(read.error());
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(read->warnings.empty()) << read->warnings.front();
    std::vector<std::string> keys;
    for (const auto& job : read->import.jobs) keys.push_back(job.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"crawler:rawCrawler", "glue:loadA", "glue:transformB",
                                              "target:arn:aws:lambda:us-east-1:123456789012:function:refresh",
                                              "target:arn:aws:states:us-east-1:123456789012:stateMachine:nightly"}));
    EXPECT_EQ(job_of(*read, "glue:transformB")->schedule->text, "After loadA, rawCrawler");
    const auto* refresh = job_of(*read, "target:" + lambda);
    EXPECT_EQ(refresh->name, "refresh");
    EXPECT_EQ(refresh->technology, "Lambda function");
    EXPECT_NE(refresh->schedule->text.find("; "), std::string::npos) << refresh->schedule->text;
    const auto* machine = job_of(*read, "target:arn:aws:states:us-east-1:123456789012:stateMachine:nightly");
    EXPECT_EQ(machine->properties.at("aws.rule"), "nightly-rule");
    EXPECT_EQ(progress, (std::vector<std::string>{"Reading Glue triggers\u2026", "Reading EventBridge schedules\u2026",
                                                  "Reading EventBridge rules\u2026"}));
    // Three listings, two schedule details, one target listing: the event-pattern rule gets none.
    const auto calls = moto->calls();
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_TRUE(std::ranges::any_of(calls, [](const std::string& line) {
        return line == "scheduler get-schedule --name hourly --group-name default --region us-east-1 --output json";
    }));

}

// Answers by the words after the program, logging each command line.
struct ScriptedCli {
    // Keyed by subcommand alone, such as scheduler get-schedule, so every call of that subcommand
    // gets the same answer whatever its options.
    std::map<std::string, core::model::CoreResult<std::string>, std::less<>> answers;
    std::vector<std::vector<std::string>> calls;

    // The returned function captures this, so the object must outlive it and must not move
    // meanwhile.
    CliRunner runner() {
        return [this](const std::vector<std::string>& arguments) -> core::model::CoreResult<std::string> {
            calls.push_back(arguments);
            std::string key;
            // Starts after the program name and stops at the first option: aws scheduler
            // get-schedule --name s1 gives scheduler get-schedule.
            for (std::size_t index = 1; index < arguments.size() && !arguments[index].starts_with("--"); ++index)
                key += (key.empty() ? "" : " ") + arguments[index];
            const auto found = answers.find(key);
            // A subcommand without an answer fails like a tool that exits with code 1; a test
            // makes a listing fail by leaving it out.
            if (found == answers.end())
                return std::unexpected(
                    core::model::CoreError::io(fmt::format("{} exited with exit code: 1", arguments[0])));
            return found->second;
        };
    }
};

TEST(AwsSchedules, CapsNamesAndFailingListings) {
    ScriptedCli cli;
    Value schedules = Value::array();
    for (int index = 0; index < 250; ++index) schedules.push_back({{"Name", fmt::format("s{}", index)}});
    schedules[0]["Name"] = "bad name";
    schedules[1]["GroupName"] = "etl";
    cli.answers["scheduler list-schedules"] = Value{{"Schedules", schedules}}.dump();
    // The same target for every schedule, so 199 details fold into a single job.
    cli.answers["scheduler get-schedule"] =
        R"J({"ScheduleExpression":"rate(5 minutes)","State":"DISABLED","Target":{"Arn":"arn:aws:glue:us-east-1:1:job/x"}})J";
    // The text after the object makes the answer invalid JSON, which has to give a warning and not
    // an empty rule list.
    cli.answers["events list-rules"] = "{\"Rules\":[]} trailing";
    const auto read = import_aws_schedules({.region = "eu-west-1", .profile = "ops"}, kQuiet, cli.runner());
    ASSERT_TRUE(read);
    // Glue listing, schedule listing, 199 details (the refused name counts towards 200), rule listing.
    ASSERT_EQ(cli.calls.size(), 1u + 1u + 199u + 1u);
    // Calls 0 and 1 are the listings. The space in the first name gets it refused, so call 2 is
    // already for s1.
    EXPECT_EQ(cli.calls[2], (std::vector<std::string>{"aws", "scheduler", "get-schedule", "--name", "s1", "--group-name",
                                                      "etl", "--region", "eu-west-1", "--output", "json", "--profile",
                                                      "ops"}));
    // Call 200 is the last detail: 198 places after s1 at call 2, which is s199. Word 4 is the
    // value after --name.
    EXPECT_EQ(cli.calls[200][4], "s199");
    ASSERT_EQ(read->warnings.size(), 2u);
    EXPECT_EQ(read->warnings[0], "Glue triggers not read (aws: aws exited with exit code: 1).");
    EXPECT_TRUE(read->warnings[1].starts_with("EventBridge rules not read (unexpected response: ")) << read->warnings[1];
    ASSERT_EQ(read->import.jobs.size(), 1u);
    const auto& job = read->import.jobs.front();
    EXPECT_EQ(job.technology, "Glue job");
    EXPECT_TRUE(job.schedule->text.ends_with(", disabled"));
    // Every schedule writes this property on the shared job, so the last one stays; s199 named no
    // group and shows default.
    EXPECT_EQ(job.properties.at("aws.schedule"), "default/s199");
}

TEST(AwsSchedules, RefusedSettingsRunNothingAndAMissingToolGivesThreeWarnings) {
    ScriptedCli cli;
    // The first source fails on the region, the second on the profile although its region is fine.
    for (const sched::Source::Aws& source : {sched::Source::Aws{.region = "-x", .profile = ""},
                                            sched::Source::Aws{.region = "us-east-1", .profile = "a b"}}) {
        const auto read = import_aws_schedules(source, kQuiet, cli.runner());
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().detail.ends_with(" may only use letters, digits and - _ . : / @"));
    }
    EXPECT_TRUE(cli.calls.empty());

    const fs::path empty = fs::temp_directory_path() / fmt::format("quav-no-tools-{}", ::getpid());
    fs::create_directories(empty);
    const char* old = std::getenv("PATH");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("PATH", empty.c_str(), 1);
    // Through the scheduler import, so the sources are wired in: the summary comes first.
    const auto aws = import_scheduler_source(
        sched::Source{.variant = sched::Source::Aws{.region = "us-east-1", .profile = ""}}, kQuiet);
    // Both imports run before PATH is put back and before the next ASSERT, since a failed ASSERT
    // returns at once and would leave PATH pointing at the empty folder.
    const auto gcp = import_scheduler_source(
        sched::Source{.variant = sched::Source::Gcp{.project = "acme", .location = "us"}}, kQuiet);
    ::setenv("PATH", saved.c_str(), 1);
    fs::remove_all(empty);
    ASSERT_TRUE(aws);
    ASSERT_EQ(aws->warnings.size(), 4u);
    EXPECT_EQ(aws->warnings[0], "Read 0 AWS jobs (0 with a schedule).");
    EXPECT_TRUE(aws->warnings[1].starts_with("Glue triggers not read (aws: aws is not installed or not on PATH"))
        << aws->warnings[1];
    EXPECT_TRUE(aws->warnings[2].starts_with("EventBridge Scheduler not read (aws: "));
    EXPECT_TRUE(aws->warnings[3].starts_with("EventBridge rules not read (aws: "));
    ASSERT_TRUE(gcp);
    ASSERT_EQ(gcp->warnings.size(), 3u);
    EXPECT_EQ(gcp->warnings[0], "Read 0 Google Cloud jobs (0 with a schedule).");
    EXPECT_TRUE(gcp->warnings[1].starts_with("Cloud Scheduler not read (gcloud: ")) << gcp->warnings[1];
    EXPECT_TRUE(gcp->warnings[2].starts_with("BigQuery scheduled queries not read (bq: ")) << gcp->warnings[2];
}

// Fake gcloud and bq first on PATH, each refusing any command line but its own.
TEST(GcpSchedules, CloudSchedulerAndScheduledQueries) {
    const fs::path bin = fs::temp_directory_path() / fmt::format("quav-gcp-sched-{}", ::getpid());
    fs::create_directories(bin);
    {
        std::ofstream gcloud(bin / "gcloud");
        // The script compares its whole argument list and exits with 2 on a difference, so a
        // changed option shows up as a warning in the import.
        gcloud << "#!/bin/sh\n[ \"$*\" = \"scheduler jobs list --project acme --location us-central1 --format=json\" ]"
                  " || { echo \"ERROR: unexpected $*\" >&2; exit 2; }\n"
                  "echo '[{\"name\":\"projects/acme/locations/us-central1/jobs/nightly\",\"schedule\":\"0 2 * * *\","
                  "\"timeZone\":\"UTC\",\"pubsubTarget\":{\"topicName\":\"projects/acme/topics/go\"}}]'\n";
        std::ofstream bq(bin / "bq");
        // The second entry is not a scheduled query and must be left out of the jobs.
        bq << "#!/bin/sh\n[ \"$*\" = \"ls --transfer_config --transfer_location=us-central1 --project_id=acme "
              "--format=json\" ] || { echo \"unexpected $*\" >&2; exit 2; }\n"
              "echo '[{\"name\":\"projects/1/locations/us/transferConfigs/t1\",\"displayName\":\"Totals\","
              "\"dataSourceId\":\"scheduled_query\",\"schedule\":\"every 24 hours\",\"params\":{\"query\":"
              "\"insert into marts.totals select * from sales.orders\"}},{\"dataSourceId\":\"amazon_s3\"}]'\n";
    }
    ::chmod((bin / "gcloud").c_str(), 0755);
    ::chmod((bin / "bq").c_str(), 0755);
    const checks::PathFirst path(bin);
    std::vector<std::string> progress;
    // The spaces around acme must be gone by the time the fake tools see it, or they refuse the
    // call.
    const auto read = import_gcp_schedules({.project = " acme ", .location = "us-central1"},
                                           [&](const std::string& text) { progress.push_back(text); });
    // Removed before the checks, so a failed ASSERT leaves no folder behind.
    fs::remove_all(bin);
    ASSERT_TRUE(read) << read.error().detail;
    EXPECT_TRUE(read->warnings.empty()) << read->warnings.front();
    ASSERT_EQ(read->import.jobs.size(), 2u);
    EXPECT_EQ(read->import.jobs[0].key, "nightly");
    EXPECT_EQ(read->import.jobs[0].properties.at("gcp.target"), "projects/acme/topics/go");
    EXPECT_EQ(read->import.jobs[1].name, "Totals");
    // The query names sales.orders without a project, so the import's own project acme is put in
    // front.
    EXPECT_EQ(read->import.jobs[1].reads,
              (std::vector<std::string>{"bigquery://bigquery.googleapis.com|acme.sales.orders"}));
    EXPECT_EQ(read->import.system, "acme");
    EXPECT_EQ(progress.size(), 2u);

    const auto refused = import_gcp_schedules({.project = "acme", .location = "--format=yaml"}, kQuiet);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().detail, "Location may only use letters, digits and - _ . : / @");
}

} // namespace
} // namespace quav::app::connectors::schedulers
