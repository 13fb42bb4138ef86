// When an Airflow DAG runs, from whichever fields its REST interface gives: the typed
// "schedule_interval" of version 1, or the timetable texts of version 2; plus its time zone.
#pragma once

#include "base/json/value.hpp"
#include "core/schedule/schedule.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::core::schedulers {

// Never fails; ", paused" ends the sentence of a paused DAG.
[[nodiscard]] schedule::Schedule map_airflow_dag(const base::json::Value& dag, std::string_view tz);

// The cron describer's schedule of a preset ("@daily") or a five-field cron text; none otherwise.
[[nodiscard]] std::optional<schedule::Schedule> airflow_preset_cron(std::string_view text, std::string_view tz);

// A zone name, also one wrapped in quotes inside other text (Timezone('UTC')); none when blank.
[[nodiscard]] std::optional<std::string> airflow_timezone(const base::json::Value& value);

} // namespace quav::core::schedulers
