// The Fabric branch of the scheduler import: every item Fabric can run on a schedule
// (notebooks, Spark job definitions, pipelines and lakehouse table maintenance), its first
// enabled schedule and its recent job runs, as scheduler jobs. Workspaces and items are read
// through the Fabric source's paged listing.
#pragma once

#include "app/connectors/send_for_json.hpp"
#include "core/schedulers/scheduler_source.hpp"
#include "core/schedule/schedule.hpp"
#include "core/schedulers/schedule_file.hpp"

#include <optional>

namespace quav::app::connectors::schedulers {

[[nodiscard]] core::model::CoreResult<core::schedulers::SchedulerRead>
import_fabric_schedules(const core::schedulers::Source::Fabric& source, const Progress& progress);

// The schedule of a Fabric schedule's "configuration"; none for a type it does not know.
[[nodiscard]] std::optional<core::schedule::Schedule> fabric_schedule_text(const base::json::Value& configuration);

} // namespace quav::app::connectors::schedulers
