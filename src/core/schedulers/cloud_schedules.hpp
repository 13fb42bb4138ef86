// When things run in AWS and Google Cloud, from what the vendors' command-line tools print:
// Glue triggers, EventBridge schedules and rules, Cloud Scheduler jobs and BigQuery scheduled
// queries, each turned into the job of the thing it starts.
#pragma once

#include "base/json/value.hpp"
#include "core/schedulers/scheduler_model.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quav::core::schedulers {

// Ordered by key, so crawlers come before Glue jobs and those before EventBridge targets.
using AwsJobMap = std::map<std::string, SchedulerJob, std::less<>>;

// Schedules given a detail call, and scheduled rules given a target listing, per run.
inline constexpr std::size_t kMaxAwsScheduleCalls = 200;

struct AwsTarget {
    std::string name;
    std::string technology;
};

// The name after the ARN's last ":" or "/", and a technology by its service.
[[nodiscard]] AwsTarget map_aws_targets(std::string_view arn);

// The job of `key`, added when new; a second schedule joins the first one's sentence with "; ".
SchedulerJob& add_keyed_job(AwsJobMap& jobs, const std::string& key, std::string_view name,
                            std::string_view technology, std::optional<schedule::Schedule> schedule);

// The jobs and crawlers the listed triggers start, with when and after what.
void map_glue_triggers(const base::json::Value& answer, AwsJobMap& jobs);

// ", disabled" after the sentence of a schedule or rule whose "State" is "DISABLED".
[[nodiscard]] schedule::Schedule aws_schedule(std::string_view expression, std::string_view tz,
                                              const base::json::Value& entry);

// One Cloud Scheduler job of the listing.
[[nodiscard]] SchedulerJob cloud_scheduler_job(const base::json::Value& entry);

// A scheduled query with the tables it reads and writes; none for other transfer configurations.
[[nodiscard]] std::optional<SchedulerJob> map_bigquery_transfers(const base::json::Value& config,
                                                                 std::string_view project);

} // namespace quav::core::schedulers
