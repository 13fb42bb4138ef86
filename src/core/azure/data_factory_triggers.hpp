// The triggers of a Data Factory or Synapse workspace as readable schedules on the pipelines
// they start: "Mon–Fri at 07:00 (UTC)", "Every 15 minutes", "When files arrive", with the first
// time of day, the zone, the list of times and the trigger's name. Schedule, tumbling-window,
// storage-event and custom-event triggers are read; others are passed over. Pure; never fails.
#pragma once

#include "base/json/value.hpp"
#include "core/model/element.hpp"
#include "core/schedule/schedule.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::azure {

struct TriggerSchedule {
    schedule::Schedule schedule;
    std::vector<std::string> pipelines; // names as the trigger wrote them
};

// None for a trigger without "/properties" or of a type not read.
[[nodiscard]] std::optional<TriggerSchedule> trigger_schedule(const base::json::Value& trigger);

// The first trigger reaching a pipeline sets its schedule; later ones add their sentence after
// "; " and take over "adf.trigger".
void data_factory_trigger_schedule(std::map<std::string, model::Element, std::less<>>& elements,
                                   std::string_view factory_key, const std::vector<base::json::Value>& triggers);

} // namespace quav::core::azure
