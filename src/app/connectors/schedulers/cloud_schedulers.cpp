/*
 * Runs the aws, gcloud and bq command-line tools and turns their JSON answers into scheduler jobs.
 * The three AWS listings fill one keyed job map, in which schedules and rules that start the same
 * target ARN share an entry, and the map is emptied into the result after the last listing. The
 * two Google Cloud listings append to the result directly. Settings are checked before the first
 * tool runs; after that a failed listing adds a warning, while a failed detail call drops its
 * entry without one.
 */
#include "app/connectors/schedulers/cloud_schedulers.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/model/core_error.hpp"
#include "core/model/schedulers_property_keys.hpp"
#include "core/schedulers/cloud_schedules.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::schedulers {
namespace {

namespace sched = core::schedulers;
using base::json::json_text_or_empty;
using base::json::Value;
using core::connectors::check_cli_value;

std::string warning(std::string_view what, const core::model::CoreError& error) {
    return fmt::format("{} not read ({}).", what, core::model::fmt_core_error(error));
}

// Keeps a reference to the runner, so it must not outlive the runner that was passed to the
// import.
struct AwsRun {
    const CliRunner& run;
    std::vector<std::string> common; // region, output and profile options, after every call's own words

    // The words are taken by value and extended in place: glue get-triggers in eu-west-1 becomes
    // aws glue get-triggers --region eu-west-1 --output json.
    core::model::CoreResult<Value> call(std::vector<std::string> words) const {
        words.insert(words.begin(), "aws");
        words.insert(words.end(), common.begin(), common.end());
        return run_cli_json(words, run);
    }
};

void read_schedules(const AwsRun& aws, const Value& answer, sched::AwsJobMap& jobs) {
    const auto& listed = base::json::array_member_or_empty(answer, "Schedules");
    // The cap counts entries looked at, not calls made, so an entry with a refused name still uses
    // up a place.
    const std::size_t count = std::min(listed.size(), sched::kMaxAwsScheduleCalls);
    for (std::size_t index = 0; index < count; ++index) {
        const Value& entry = listed[index];
        std::string group = json_text_or_empty(entry, "GroupName");
        if (group.empty()) group = "default";
        auto name = check_cli_value(json_text_or_empty(entry, "Name"), "name");
        auto checked_group = check_cli_value(group, "group");
        // Both values become arguments of the next command, so an entry whose name or group is
        // refused is passed over and the loop goes on.
        if (!name || !checked_group) continue;
        auto detail = aws.call({"scheduler", "get-schedule", "--name", *name, "--group-name", *checked_group});
        if (!detail) continue;
        const Value& tz = base::json::member_or_null(*detail, "ScheduleExpressionTimezone");
        core::schedule::Schedule when = sched::aws_schedule(json_text_or_empty(*detail, "ScheduleExpression"),
                                                      tz.is_string() ? tz.get_ref<const std::string&>() : "UTC",
                                                      *detail);
        // The pointer is tested first because at() throws when the path is missing. The
        // conditional yields a copy, whose lifetime the const reference extends.
        const Value& arn_value = detail->is_object() && detail->contains(Value::json_pointer("/Target/Arn"))
                                     ? detail->at(Value::json_pointer("/Target/Arn"))
                                     : Value();
        const std::string arn = arn_value.is_string() ? arn_value.get<std::string>() : std::string();
        const sched::AwsTarget target = sched::map_aws_targets(arn);
        sched::SchedulerJob& job =
            sched::add_keyed_job(jobs, "target:" + arn, target.name, target.technology, std::move(when));
        // Several schedules can share one target and so one job; the assignment then leaves the
        // property naming the last of them.
        job.properties[std::string(core::model::kAwsSchedule)] = fmt::format("{}/{}", *checked_group, *name);
    }
}

void read_rules(const AwsRun& aws, const Value& answer, sched::AwsJobMap& jobs) {
    std::size_t taken = 0;
    for (const Value& rule : base::json::array_member_or_empty(answer, "Rules")) {
        const Value& expression = base::json::member_or_null(rule, "ScheduleExpression");
        // Rules that react to event patterns have no schedule expression. They are skipped before
        // the counter moves, so they take nothing from the cap.
        if (!expression.is_string()) continue;
        if (taken++ == sched::kMaxAwsScheduleCalls) break;
        auto name = check_cli_value(json_text_or_empty(rule, "Name"), "rule");
        if (!name) continue;
        // Unlike in read_schedules, no time zone is looked up: a rule's expression is read in UTC.
        // The schedule is kept and passed on for each target instead of being moved into the
        // first.
        const core::schedule::Schedule when = sched::aws_schedule(expression.get_ref<const std::string&>(), "UTC", rule);
        auto targets = aws.call({"events", "list-targets-by-rule", "--rule", *name});
        if (!targets) continue;
        for (const Value& target : base::json::array_member_or_empty(*targets, "Targets")) {
            const std::string arn = json_text_or_empty(target, "Arn");
            const sched::AwsTarget mapped = sched::map_aws_targets(arn);
            sched::SchedulerJob& job = sched::add_keyed_job(jobs, "target:" + arn, mapped.name, mapped.technology, when);
            job.properties[std::string(core::model::kAwsRule)] = *name;
        }
    }
}

} // namespace

core::model::CoreResult<sched::SchedulerRead> import_aws_schedules(const sched::Source::Aws& source,
                                                                   const Progress& progress, const CliRunner& run) {
    const std::string region = TRY(check_cli_value(source.region, "Region"));
    AwsRun aws{.run = run, .common = {"--region", region, "--output", "json"}};
    // A blank profile adds no option, which leaves the choice of profile to the aws tool itself.
    if (!base::trim_white_space(source.profile).empty())
        aws.common.insert(aws.common.end(), {"--profile", TRY(check_cli_value(source.profile, "Profile"))});

    sched::SchedulerRead read;
    sched::AwsJobMap jobs;
    progress("Reading Glue triggers\u2026");
    if (auto triggers = aws.call({"glue", "get-triggers"})) sched::map_glue_triggers(*triggers, jobs);
    else read.warnings.push_back(warning("Glue triggers", triggers.error()));

    progress("Reading EventBridge schedules\u2026");
    if (auto schedules = aws.call({"scheduler", "list-schedules"})) read_schedules(aws, *schedules, jobs);
    else read.warnings.push_back(warning("EventBridge Scheduler", schedules.error()));

    progress("Reading EventBridge rules\u2026");
    if (auto rules = aws.call({"events", "list-rules"})) read_rules(aws, *rules, jobs);
    else read.warnings.push_back(warning("EventBridge rules", rules.error()));

    read.import = sched::SchedulerImport{.tool = "aws", .label = "AWS", .system = region, .default_namespace = {},
                                         .jobs = {}};
    // The jobs leave the map only now, since a rule can still add to a job that a schedule
    // created.
    for (auto& [key, job] : jobs) read.import.jobs.push_back(std::move(job));
    return read;
}

core::model::CoreResult<sched::SchedulerRead> import_gcp_schedules(const sched::Source::Gcp& source,
                                                                   const Progress& progress, const CliRunner& run) {
    // The checked copy is used from here on, not the source field: " acme " comes back as acme.
    const std::string project = TRY(check_cli_value(source.project, "Project"));
    const std::string location = TRY(check_cli_value(source.location, "Location"));
    sched::SchedulerRead read;
    read.import = sched::SchedulerImport{.tool = "gcp", .label = "Google Cloud", .system = project,
                                         .default_namespace = {}, .jobs = {}};

    progress("Reading Cloud Scheduler jobs\u2026");
    auto jobs = run_cli_json(
        {"gcloud", "scheduler", "jobs", "list", "--project", project, "--location", location, "--format=json"}, run);
    if (!jobs) read.warnings.push_back(warning("Cloud Scheduler", jobs.error()));
    else if (jobs->is_array())
        for (const Value& entry : *jobs) read.import.jobs.push_back(sched::cloud_scheduler_job(entry));

    progress("Reading BigQuery scheduled queries\u2026");
    // The mapping returns nothing for a transfer that is no scheduled query, such as an amazon_s3
    // one, so the listing can be longer than the jobs it adds.
    auto transfers = run_cli_json({"bq", "ls", "--transfer_config", fmt::format("--transfer_location={}", location),
                                   fmt::format("--project_id={}", project), "--format=json"},
                                  run);
    if (!transfers) read.warnings.push_back(warning("BigQuery scheduled queries", transfers.error()));
    else if (transfers->is_array())
        for (const Value& config : *transfers)
            if (auto job = sched::map_bigquery_transfers(config, project)) read.import.jobs.push_back(std::move(*job));
    return read;
}

} // namespace quav::app::connectors::schedulers
