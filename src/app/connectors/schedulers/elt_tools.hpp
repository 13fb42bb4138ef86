// The ELT sources of the scheduler import: Fivetran (groups, their destinations and
// connections) and Airbyte (a workspace's connections with their sources, destinations and
// sync jobs). Each connection becomes a job that extracts from its source system and loads into
// its destination's schema.
#pragma once

#include "app/connectors/send_for_json.hpp"
#include "core/schedulers/scheduler_source.hpp"
#include "core/schedule/schedule.hpp"
#include "core/schedulers/schedule_file.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace quav::app::connectors::schedulers {

// The Fivetran interface, or what RUVEK_BASE_URL_FIVETRAN names (a local test server).
[[nodiscard]] std::string fivetran_base();
// The Airbyte cloud interface (the default address), or RUVEK_BASE_URL_AIRBYTE under the same rule.
[[nodiscard]] std::string airbyte_base();

[[nodiscard]] core::model::CoreResult<core::schedulers::SchedulerRead>
import_fivetran(const core::schedulers::Source::Fivetran& source, const Progress& progress);
// The same against the interface at `base`.
[[nodiscard]] core::model::CoreResult<core::schedulers::SchedulerRead>
import_fivetran_at(std::string_view base, const core::schedulers::Source::Fivetran& source, const Progress& progress);

[[nodiscard]] core::model::CoreResult<core::schedulers::SchedulerRead>
import_airbyte(const core::schedulers::Source::Airbyte& source, const Progress& progress);

[[nodiscard]] core::schedule::Schedule fivetran_schedule(const base::json::Value& connection);
[[nodiscard]] core::schedule::Schedule airbyte_schedule(const base::json::Value& connection);
// "PT1H30M" -> 90; none for anything but a time-only duration.
[[nodiscard]] std::optional<double> airbyte_duration_minutes(std::string_view text);

} // namespace quav::app::connectors::schedulers
