// Room core/schedule, schedules: cron expressions, weekly times and times of day turned into the
// readable schedule an element keeps in its properties.
//
// When a job runs, in the one shape the model keeps for it: a readable sentence plus the start
// time, zone and machine expression it came from. Every describer returns a `Schedule`;
// `write_schedule_properties` is the one place that turns it into the element's "schedule"
// and "schedule.*" properties, so every connector writes them the same way.
#pragma once

#include "base/json/record.hpp"
#include "core/model/boxed_text_map.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schedule {

struct Schedule {
    std::string text;               // the sentence shown, or the source's own wording
    std::vector<std::string> times; // "HH:MM" ascending, only when there are two or more
    std::optional<std::string> at;  // the (earliest) fixed start time "HH:MM"
    std::optional<std::string> tz;  // the zone as the source names it; may be present and empty
    std::optional<std::string> cron; // the source's machine expression, verbatim

    friend bool operator==(const Schedule&, const Schedule&) = default;
};

// A schedule that is only a text: the source's own wording, or a sentence made elsewhere.
[[nodiscard]] Schedule text_schedule(std::string text);

// Writes "schedule" always, and sets or removes "schedule.at", "schedule.tz" and
// "schedule.cron" so nothing from an earlier import survives; "schedule.times" is written only
// for two or more times and otherwise left as it was.
void write_schedule_properties(const Schedule& schedule, base::json::TextMap& properties);
void write_schedule_properties(const Schedule& schedule, model::BoxedTextMap& properties);

} // namespace quav::core::schedule
