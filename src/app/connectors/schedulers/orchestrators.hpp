// The orchestrator sources of the scheduler import: Prefect (deployments, their flows and flow
// runs, through filter calls) and Dagster (one GraphQL question for repositories, jobs,
// schedules, sensors, the asset graph and the latest runs).
#pragma once

#include "app/connectors/send_for_json.hpp"
#include "core/schedulers/scheduler_source.hpp"
#include "core/schedule/schedule.hpp"
#include "core/schedulers/schedule_file.hpp"

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::app::connectors::schedulers {

[[nodiscard]] core::model::CoreResult<core::schedulers::SchedulerRead>
import_prefect(const core::schedulers::Source::Prefect& source, const Progress& progress);

[[nodiscard]] core::model::CoreResult<core::schedulers::SchedulerRead>
import_dagster(const core::schedulers::Source::Dagster& source, const Progress& progress);

// Flow runs by the value text of their "deployment_id".
using PrefectRuns = std::unordered_map<std::string, std::vector<core::schedulers::JobRun>>;

// One job per deployment, in listing order: "{flow} / {deployment}" when the deployment's
// "flow_id" names a flow with a name, else the deployment's name; each deployment's runs are
// taken out of `runs`.
[[nodiscard]] std::vector<core::schedulers::SchedulerJob>
prefect_deployment_jobs(const std::vector<base::json::Value>& deployments,
                        const std::map<std::string, std::string, std::less<>>& flow_names, PrefectRuns& runs);

// None when the chosen schedule entry has no cron, interval or rrule.
[[nodiscard]] std::optional<core::schedule::Schedule> prefect_deployment_schedule(const base::json::Value& deployment);

// The one question the Dagster import asks, as sent.
[[nodiscard]] std::string_view dagster_query();

// "dagster://{system}|{path joined by /}".
[[nodiscard]] std::string dagster_asset_id(std::string_view system, const base::json::Value& asset_key);

// The jobs of the answer's "data", in name order.
[[nodiscard]] std::vector<core::schedulers::SchedulerJob> map_dagster_repositories(const base::json::Value& data,
                                                                                 std::string_view system);

} // namespace quav::app::connectors::schedulers
