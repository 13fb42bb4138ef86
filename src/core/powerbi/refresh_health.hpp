// The details a Power BI semantic model or dataflow carries beside its tables: the server,
// database, file or address a data source instance names, the health of its recent refreshes,
// the refresh schedule configured for it, and, when none is configured, the schedule its start
// times show. Each writes into the element under construction (or the accumulator) and never
// fails: a missing or unreadable member leaves its property unwritten.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/model/boxed_text_map.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::core::powerbi {

// Adds the elements of one data source instance; the id the model or dataflow is linked from.
[[nodiscard]] std::optional<std::string> powerbi_datasource_details(merge::ImportAccumulator& accumulator,
                                                                    const base::json::Value& instance);

// health.* from a refresh history whose first record is the latest.
void powerbi_refresh_health(model::BoxedTextMap& properties, const base::json::Value& history);

// "schedule", "schedule.at", "schedule.tz" and "schedule.times" from a model's refreshSchedule.
void write_configured_schedule(model::BoxedTextMap& properties, const base::json::Value& refresh_schedule);

// The schedule seen in the start times, unless a time is configured.
void powerbi_refresh_schedule(model::BoxedTextMap& properties, const base::json::Value& history);

// "2024-05-01T06:12:34Z" as "2024-05-01 06:12".
[[nodiscard]] std::string short_time(std::string_view timestamp);

} // namespace quav::core::powerbi
