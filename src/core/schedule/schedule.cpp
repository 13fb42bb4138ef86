#include "core/schedule/schedule.hpp"

#include "core/model/property_keys.hpp"

#include <fmt/format.h>

namespace quav::core::schedule {
namespace {

template <class Map>
void set_or_remove(Map& properties, std::string_view key, const std::optional<std::string>& value) {
    if (value && !value->empty()) {
        properties.insert_or_assign(std::string(key), *value);
        return;
    }
    if (auto found = properties.find(key); found != properties.end()) properties.erase(found);
}

std::string shown_text(const Schedule& schedule) {
    // The zone only means something beside a time of day, and a sentence that already names
    // it ("... 06:30 UTC, seen in 14 runs") would read it twice.
    const bool has_zone = schedule.tz && !schedule.tz->empty();
    if (has_zone && schedule.at && schedule.text.find(*schedule.tz) == std::string::npos) {
        return fmt::format("{} ({})", schedule.text, *schedule.tz);
    }
    return schedule.text;
}

} // namespace

Schedule text_schedule(std::string text) {
    Schedule schedule;
    schedule.text = std::move(text);
    return schedule;
}

namespace {

// The same writes into a text map and into an element's packed map.
template <class Map>
void write_schedule_into(const Schedule& schedule, Map& properties) {
    properties.insert_or_assign(std::string(model::kSchedule), shown_text(schedule));
    set_or_remove(properties, model::kScheduleAt, schedule.at);
    set_or_remove(properties, model::kScheduleTimeZone, schedule.tz);
    set_or_remove(properties, model::kScheduleCron, schedule.cron);
    // Fewer than two times say nothing about the list a richer source wrote earlier.
    if (schedule.times.size() >= 2) {
        properties.insert_or_assign(std::string(model::kScheduleTimes),
                                    fmt::format("{}", fmt::join(schedule.times, ",")));
    }
}

} // namespace

void write_schedule_properties(const Schedule& schedule, base::json::TextMap& properties) {
    write_schedule_into(schedule, properties);
}
void write_schedule_properties(const Schedule& schedule, model::BoxedTextMap& properties) {
    write_schedule_into(schedule, properties);
}

} // namespace quav::core::schedule
