// The AWS and Google Cloud sources of the scheduler import: every listing through the vendors'
// command-line tools the user signed in to, one tool at a time. A listing that fails becomes one
// warning and the import goes on; only a refused setting fails it.
#pragma once

#include "app/connectors/cloud_cli.hpp"
#include "app/connectors/send_for_json.hpp"
#include "core/schedulers/scheduler_source.hpp"
#include "core/schedulers/schedule_file.hpp"

#include <expected>

namespace quav::app::connectors::schedulers {

// Glue triggers, EventBridge Scheduler schedules and EventBridge scheduled rules of one region.
[[nodiscard]] core::model::CoreResult<core::schedulers::SchedulerRead>
import_aws_schedules(const core::schedulers::Source::Aws& source, const Progress& progress,
                     const CliRunner& run = system_cli_runner());

// Cloud Scheduler jobs of one location and the project's BigQuery scheduled queries.
[[nodiscard]] core::model::CoreResult<core::schedulers::SchedulerRead>
import_gcp_schedules(const core::schedulers::Source::Gcp& source, const Progress& progress,
                     const CliRunner& run = system_cli_runner());

} // namespace quav::app::connectors::schedulers
