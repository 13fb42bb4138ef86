/*
 * Exercises the AWS and Google Cloud mappings on small inline JSON documents and ARN texts.
 * Expected schedule sentences come from the same describe_schedule_expression the code under test
 * calls, so these tests pin the suffixes, joins and keys rather than the wording of a described
 * expression. Each test builds its own input and shares no state with the others.
 */
#include "base/json/full_value.hpp"
#include "core/schedulers/cloud_schedules.hpp"

#include "core/schedule/schedule_expression.hpp"

#include <gtest/gtest.h>

namespace quav::core::schedulers {
namespace {

using base::json::Value;

// Gives the undecorated UTC sentence, to which a test appends the suffix it expects.
std::string sentence(std::string_view expression) {
    return schedule::describe_schedule_expression(expression, "UTC").text;
}

TEST(CloudSchedules, TargetNamesAndTechnologies) {
    struct Case {
        const char* arn;
        const char* name;
        const char* technology;
    };
    // The odd rows cover the edges: Lambda with a capital matches no service because the
    // comparison is case-sensitive, arn:aws has too few colons for a service, arn:aws:sqs ends
    // right after it, and a trailing colon gives an empty name.
    const std::vector<Case> cases = {
        {"arn:aws:lambda:us-east-1:1:function:load", "load", "Lambda function"},
        {"arn:aws:states:us-east-1:1:stateMachine:nightly", "nightly", "Step Functions state machine"},
        {"arn:aws:ecs:us-east-1:1:cluster/etl/tasks", "tasks", "ECS task"},
        {"arn:aws:redshift-data:us-east-1:1:cluster:dw", "dw", "Redshift statement"},
        {"arn:aws:Lambda:us-east-1:1:function:x", "x", "AWS target"},
        {"arn:aws", "aws", "AWS target"},
        {"arn:aws:sqs", "sqs", "SQS queue"},
        {"arn:aws:sns:us-east-1:1:", "", "SNS topic"},
        {"", "", "AWS target"},
    };
    for (const Case& c : cases) {
        const AwsTarget target = map_aws_targets(c.arn);
        EXPECT_EQ(target.name, c.name) << c.arn;
        EXPECT_EQ(target.technology, c.technology) << c.arn;
    }
}

TEST(CloudSchedules, AKeyedJobKeepsItsFirstNameAndJoinsSentences) {
    AwsJobMap jobs;
    // The first call has no schedule, so the second call's Daily becomes the schedule itself and
    // only the third call joins.
    add_keyed_job(jobs, "target:a", "first", "Lambda function", std::nullopt);
    add_keyed_job(jobs, "target:a", "second", "AWS target", schedule::text_schedule("Daily"));
    schedule::Schedule hourly = schedule::text_schedule("Hourly");
    hourly.cron = "rate(1 hour)";
    const SchedulerJob& job = add_keyed_job(jobs, "target:a", "third", "", hourly);
    EXPECT_EQ(job.name, "first");
    EXPECT_EQ(job.technology, "Lambda function");
    ASSERT_TRUE(job.schedule);
    EXPECT_EQ(job.schedule->text, "Daily; Hourly");
    // Hourly carried a cron, yet joining takes over its text alone, so the schedule begun by Daily
    // still has none.
    EXPECT_FALSE(job.schedule->cron);
    EXPECT_EQ(jobs.size(), 1u);
}

TEST(CloudSchedules, GlueTriggersGiveSchedulesAndAfterConditions) {
    // loadA is started by the nightly trigger and by the conditional one, which also lists it as a
    // condition. The action with only Arguments and the condition with only x name nothing and
    // must leave no trace.
    const Value answer = Value::parse(R"J({"Triggers":[
      {"Name":"nightly","Type":"SCHEDULED","State":"ACTIVATED","Schedule":"cron(0 2 * * ? *)",
       "Actions":[{"JobName":"loadA"},{"CrawlerName":"rawCrawler"},{"Arguments":{}}]},
      {"Name":"paused","Type":"SCHEDULED","State":"DEACTIVATED","Schedule":"cron(0 3 * * ? *)",
       "Actions":[{"JobName":"archive"}]},
      {"Name":"after","Type":"CONDITIONAL","State":"ACTIVATED",
       "Predicate":{"Conditions":[{"JobName":"loadA","State":"SUCCEEDED"},{"CrawlerName":"rawCrawler"},{"x":1}]},
       "Actions":[{"JobName":"transformB"},{"JobName":"loadA"}]},
      {"Name":"event","Type":"EVENT","Actions":[{"JobName":"onEvent"}]},
      {"Name":"manual","Type":"ON_DEMAND","Actions":[{"CrawlerName":"manualCrawler"}]}]})J");
    AwsJobMap jobs;
    map_glue_triggers(answer, jobs);
    std::vector<std::string> keys;
    for (const auto& [key, job] : jobs) keys.push_back(key);
    // Map order is key order, so crawlers precede Glue jobs whatever the order of the triggers.
    EXPECT_EQ(keys, (std::vector<std::string>{"crawler:manualCrawler", "crawler:rawCrawler", "glue:archive",
                                              "glue:loadA", "glue:onEvent", "glue:transformB"}));
    const SchedulerJob& b = jobs.at("glue:transformB");
    EXPECT_EQ(b.after, (std::vector<std::string>{"glue:loadA", "crawler:rawCrawler"}));
    EXPECT_EQ(b.schedule->text, "After loadA, rawCrawler");
    EXPECT_EQ(b.technology, "Glue job");
    // A job with a schedule of its own keeps it when a condition also starts it.
    const SchedulerJob& a = jobs.at("glue:loadA");
    EXPECT_EQ(a.schedule->text, sentence("cron(0 2 * * ? *)"));
    // `after` takes every named condition of the trigger, here including the job's own key,
    // although the schedule text stays untouched.
    EXPECT_EQ(a.after, (std::vector<std::string>{"glue:loadA", "crawler:rawCrawler"}));
    EXPECT_EQ(jobs.at("glue:archive").schedule->text, sentence("cron(0 3 * * ? *)") + ", deactivated");
    EXPECT_EQ(jobs.at("crawler:rawCrawler").technology, "Glue crawler");
    EXPECT_EQ(jobs.at("glue:onEvent").schedule->text, "On an EventBridge event");
    EXPECT_EQ(jobs.at("crawler:manualCrawler").schedule->text, "On demand");
}

TEST(CloudSchedules, CloudSchedulerJobs) {
    // The first job has both targets and must report the HTTP one. The third has a number as its
    // address, which still rules out the topic, so it ends with no target. The last has no name.
    const Value jobs = Value::parse(R"J([
      {"name":"projects/acme/locations/us-central1/jobs/nightly","schedule":"0 2 * * *","timeZone":"Europe/Paris",
       "state":"PAUSED","description":"loads","httpTarget":{"uri":"https://run.app/x"},
       "pubsubTarget":{"topicName":"projects/acme/topics/t"}},
      {"name":"topic-job","schedule":"every 5 minutes","pubsubTarget":{"topicName":"projects/acme/topics/t"}},
      {"name":"odd","httpTarget":{"uri":5},"pubsubTarget":{"topicName":"projects/acme/topics/t"}},
      {"schedule":"0 1 * * *"}])J");
    const SchedulerJob first = cloud_scheduler_job(jobs[0]);
    EXPECT_EQ(first.key, "nightly");
    EXPECT_EQ(first.name, "nightly");
    EXPECT_EQ(first.description, "loads");
    EXPECT_EQ(first.schedule->text,
              schedule::describe_schedule_expression("0 2 * * *", "Europe/Paris").text + ", paused");
    EXPECT_EQ(first.properties.at("gcp.target"), "https://run.app/x");
    EXPECT_EQ(cloud_scheduler_job(jobs[1]).properties.at("gcp.target"), "projects/acme/topics/t");
    // No timeZone member, so the fallback applies.
    EXPECT_EQ(cloud_scheduler_job(jobs[1]).schedule->tz, "UTC");
    EXPECT_TRUE(cloud_scheduler_job(jobs[2]).properties.empty());
    EXPECT_EQ(cloud_scheduler_job(jobs[3]).key, "");
}

TEST(CloudSchedules, ScheduledQueriesReadAndWriteBigQueryTables) {
    // The query names one table with its project and one without, and the template adds a second
    // written table beside the insert target.
    const Value config = Value::parse(R"J({"name":"projects/1/locations/us/transferConfigs/abc",
      "displayName":"Daily totals","dataSourceId":"scheduled_query","schedule":"every 24 hours","disabled":true,
      "destinationDatasetId":"marts",
      "params":{"query":"insert into reports.totals select * from sales.orders join other.sales.customers using (id)",
                "destination_table_name_template":"daily_totals_{run_date}"}})J");
    const auto job = map_bigquery_transfers(config, "acme");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->key, "abc");
    EXPECT_EQ(job->name, "Daily totals");
    EXPECT_EQ(job->technology, "BigQuery scheduled query");
    EXPECT_EQ(job->schedule->text, sentence("every 24 hours") + ", disabled");
    // Sources are sorted before they are qualified: other.sales.customers precedes sales.orders,
    // although the finished keys would sort the other way round.
    EXPECT_EQ(job->reads, (std::vector<std::string>{"bigquery://bigquery.googleapis.com|other.sales.customers",
                                                    "bigquery://bigquery.googleapis.com|acme.sales.orders"}));
    // The query's own targets come first, then the destination table.
    EXPECT_EQ(job->writes, (std::vector<std::string>{"bigquery://bigquery.googleapis.com|acme.reports.totals",
                                                     "bigquery://bigquery.googleapis.com|acme.marts.daily_totals"}));

    Value other = config;
    other["dataSourceId"] = "google_cloud_storage";
    EXPECT_FALSE(map_bigquery_transfers(other, "acme"));
    Value enabled = config;
    enabled["disabled"] = false;
    // Without the template the dataset alone names no table, so only the insert target is left.
    enabled["params"].erase("destination_table_name_template");
    const auto plain = map_bigquery_transfers(enabled, "acme");
    EXPECT_EQ(plain->schedule->text, sentence("every 24 hours"));
    EXPECT_EQ(plain->writes.size(), 1u);
}

} // namespace
} // namespace quav::core::schedulers
