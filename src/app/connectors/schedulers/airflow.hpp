// The Airflow source of the scheduler import: one deployment read through its REST interface,
// version 1 (Airflow 2) or version 2 (Airflow 3) as a probe decides. DAGs become jobs, the
// datasets (assets) they read and write their data flows, and the latest runs of the first 400
// DAGs their run health.
#pragma once

#include "app/connectors/send_for_json.hpp"
#include "core/schedulers/scheduler_source.hpp"
#include "core/schedulers/schedule_file.hpp"

#include <expected>

namespace quav::app::connectors::schedulers {

[[nodiscard]] core::model::CoreResult<core::schedulers::SchedulerRead>
import_airflow(const core::schedulers::Source::Airflow& source, const Progress& progress);

} // namespace quav::app::connectors::schedulers
