/*
 * Maps parsed JSON from AWS and Google Cloud listings to scheduler jobs. The AWS side gathers into
 * one caller-owned map: Glue triggers go through add_keyed_job, so several triggers of one job end
 * in a single entry with a joined schedule sentence and a growing upstream list. The Google side
 * returns a fresh job per entry and keeps no state. The local helpers read a missing or wrongly
 * typed member as null, empty text or a fallback, and a disabled or paused state is told as a
 * suffix on the schedule text.
 */
#include "core/schedulers/cloud_schedules.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "core/model/schedulers_property_keys.hpp"
#include "core/scan/sql_lineage.hpp"
#include "core/schedule/schedule_expression.hpp"
#include "core/schedulers/bigquery_table_keys.hpp"

#include <fmt/format.h>

#include <array>

namespace quav::core::schedulers {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;

struct TargetService {
    std::string_view service;
    std::string_view technology;
};

constexpr auto kTargetServices = std::to_array<TargetService>({
    {"lambda", "Lambda function"},
    {"states", "Step Functions state machine"},
    {"glue", "Glue job"},
    {"ecs", "ECS task"},
    {"batch", "Batch job"},
    {"sqs", "SQS queue"},
    {"sns", "SNS topic"},
    {"redshift", "Redshift statement"},
    {"redshift-data", "Redshift statement"},
    {"sagemaker", "SageMaker pipeline"},
});

std::string_view after_last_slash(std::string_view text) {
    const std::size_t at = text.rfind('/');
    return at == std::string_view::npos ? text : text.substr(at + 1);
}

// Returns a reference into `value`, or to a shared null that lives for the whole program, so the
// result is valid as long as `value` is. The contains check comes first because at() on a const
// value throws for a path that does not resolve.
const Value& pointer_or_null(const Value& value, const char* pointer) {
    static const Value null;
    const Value::json_pointer at(pointer);
    return value.is_object() && value.contains(at) ? value.at(at) : null;
}

std::string pointer_text(const Value& value, const char* pointer) {
    const Value& found = pointer_or_null(value, pointer);
    return found.is_string() ? found.get<std::string>() : std::string();
}

std::string text_or(const Value& entry, std::string_view key, std::string_view fallback) {
    const Value& member = member_or_null(entry, key);
    return member.is_string() ? member.get<std::string>() : std::string(fallback);
}

} // namespace

// For arn:aws:ecs:us-east-1:1:cluster/etl/tasks the last separator is the slash before tasks,
// which gives the name, and the text between the second and third colon, ecs, selects ECS task.
// Without a separator the whole text is the name.
AwsTarget map_aws_targets(std::string_view arn) {
    const std::size_t cut = arn.find_last_of(":/");
    AwsTarget target{.name = std::string(cut == std::string_view::npos ? arn : arn.substr(cut + 1)),
                     .technology = "AWS target"};
    std::string_view service;
    const std::size_t first = arn.find(':');
    const std::size_t second = first == std::string_view::npos ? first : arn.find(':', first + 1);
    if (second != std::string_view::npos) {
        const std::string_view rest = arn.substr(second + 1);
        // With no third colon find gives npos and substr takes the whole rest, so arn:aws:sqs
        // still yields sqs.
        service = rest.substr(0, rest.find(':'));
    }
    for (const TargetService& row : kTargetServices)
        if (row.service == service) target.technology = row.technology;
    return target;
}

// The returned reference stays valid while other keys are added, since std::map does not move its
// elements.
SchedulerJob& add_keyed_job(AwsJobMap& jobs, const std::string& key, std::string_view name,
                            std::string_view technology, std::optional<schedule::Schedule> schedule) {
    auto [at, added] = jobs.try_emplace(key);
    SchedulerJob& job = at->second;
    if (added) {
        job.key = key;
        job.name = name;
        job.technology = technology;
    }
    if (!schedule) return job;
    // Only the text is joined; the other fields of the first schedule, such as its cron and time
    // zone, stay as they were.
    if (!job.schedule) job.schedule = std::move(schedule);
    else job.schedule->text = fmt::format("{}; {}", job.schedule->text, schedule->text);
    return job;
}

void map_glue_triggers(const Value& answer, AwsJobMap& jobs) {
    for (const Value& trigger : base::json::array_member_or_empty(answer, "Triggers")) {
        const bool active = member_or_null(trigger, "State") == Value("ACTIVATED");
        const Value& type = member_or_null(trigger, "Type");
        // Stays empty for a type not matched below, such as CONDITIONAL, whose jobs may get a
        // sentence from their conditions instead.
        std::optional<schedule::Schedule> when;
        if (type == Value("SCHEDULED")) {
            when = schedule::describe_schedule_expression(json_text_or_empty(trigger, "Schedule"), "UTC");
            if (!active) when->text += ", deactivated";
        } else if (type == Value("EVENT")) {
            when = schedule::text_schedule("On an EventBridge event");
        } else if (type == Value("ON_DEMAND")) {
            when = schedule::text_schedule("On demand");
        }
        // Upstream keys use the same glue: and crawler: prefixes as the job keys, so an `after`
        // entry can be matched to a key of the map. A job name wins over a crawler name, and a
        // condition with neither is skipped.
        std::vector<std::string> conditions;
        const Value& listed = pointer_or_null(trigger, "/Predicate/Conditions");
        if (listed.is_array())
            for (const Value& condition : listed) {
                const Value& job = member_or_null(condition, "JobName");
                const Value& crawler = member_or_null(condition, "CrawlerName");
                if (job.is_string()) conditions.push_back("glue:" + job.get<std::string>());
                else if (crawler.is_string()) conditions.push_back("crawler:" + crawler.get<std::string>());
            }
        for (const Value& action : base::json::array_member_or_empty(trigger, "Actions")) {
            const Value& job_name = member_or_null(action, "JobName");
            const Value& crawler_name = member_or_null(action, "CrawlerName");
            const bool is_job = job_name.is_string();
            if (!is_job && !crawler_name.is_string()) continue;
            const std::string name = (is_job ? job_name : crawler_name).get<std::string>();
            SchedulerJob& job = add_keyed_job(jobs, (is_job ? "glue:" : "crawler:") + name, name,
                                              is_job ? "Glue job" : "Glue crawler", when);
            job.after.insert(job.after.end(), conditions.begin(), conditions.end());
            // Written only when the job has no schedule yet from this or an earlier trigger; a
            // later trigger's schedule is then joined behind it. Conditions glue:loadA and
            // crawler:rawCrawler give "After loadA, rawCrawler", the prefix being cut at the first
            // colon.
            if (conditions.empty() || job.schedule) continue;
            std::string sentence = "After ";
            for (std::size_t index = 0; index < conditions.size(); ++index) {
                if (index > 0) sentence += ", ";
                sentence += conditions[index].substr(conditions[index].find(':') + 1);
            }
            job.schedule = schedule::text_schedule(std::move(sentence));
        }
    }
}

schedule::Schedule aws_schedule(std::string_view expression, std::string_view tz, const Value& entry) {
    schedule::Schedule when = schedule::describe_schedule_expression(expression, tz);
    if (member_or_null(entry, "State") == Value("DISABLED")) when.text += ", disabled";
    return when;
}

SchedulerJob cloud_scheduler_job(const Value& entry) {
    SchedulerJob job;
    job.key = after_last_slash(json_text_or_empty(entry, "name"));
    job.name = job.key;
    job.technology = "Cloud Scheduler job";
    job.description = json_text_or_empty(entry, "description");
    job.schedule =
        schedule::describe_schedule_expression(json_text_or_empty(entry, "schedule"), text_or(entry, "timeZone", "UTC"));
    if (member_or_null(entry, "state") == Value("PAUSED")) job.schedule->text += ", paused";
    // An HTTP target decides even when its address is not a text: the Pub/Sub topic is not asked.
    const bool has_http = entry.is_object() && entry.contains(Value::json_pointer("/httpTarget/uri"));
    const Value& target = pointer_or_null(entry, has_http ? "/httpTarget/uri" : "/pubsubTarget/topicName");
    // An address that is empty or not a text leaves the property out.
    if (target.is_string() && !target.get_ref<const std::string&>().empty())
        job.properties[std::string(model::kGcpTarget)] = target.get<std::string>();
    return job;
}

std::optional<SchedulerJob> map_bigquery_transfers(const Value& config, std::string_view project) {
    // The comparison also fails for a missing member, which reads as null, so such a config gives
    // no job.
    if (member_or_null(config, "dataSourceId") != Value("scheduled_query")) return std::nullopt;
    SchedulerJob job;
    job.key = after_last_slash(json_text_or_empty(config, "name"));
    job.name = json_text_or_empty(config, "displayName");
    job.technology = "BigQuery scheduled query";
    job.schedule = schedule::describe_schedule_expression(json_text_or_empty(config, "schedule"), "UTC");
    if (member_or_null(config, "disabled") == Value(true)) job.schedule->text += ", disabled";
    const scan::SqlLineage scan = scan::scan_sql(pointer_text(config, "/params/query"));
    // Sets drop repeated names and fix the order of the keys.
    const std::set<std::string, std::less<>> written(scan.targets.begin(), scan.targets.end());
    const std::set<std::string, std::less<>> read(scan.sources.begin(), scan.sources.end());
    job.writes = bigquery_table_keys(project, written);
    const std::string template_name = pointer_text(config, "/params/destination_table_name_template");
    const Value& dataset = member_or_null(config, "destinationDatasetId");
    if (dataset.is_string() && !dataset.get_ref<const std::string&>().empty() && !template_name.empty()) {
        // The template is cut at its first brace and then loses trailing underscores:
        // daily_totals_{run_date} becomes daily_totals_ and then daily_totals. Without a brace
        // npos keeps the whole template.
        std::string table = template_name.substr(0, template_name.find('{'));
        while (table.ends_with('_')) table.pop_back();
        // Already has two dots, so bigquery_table_keys does not put the project in front a second
        // time.
        const std::set<std::string, std::less<>> destination{
            fmt::format("{}.{}.{}", project, dataset.get_ref<const std::string&>(), table)};
        for (std::string& key : bigquery_table_keys(project, destination)) job.writes.push_back(std::move(key));
    }
    job.reads = bigquery_table_keys(project, read);
    return job;
}

} // namespace quav::core::schedulers
