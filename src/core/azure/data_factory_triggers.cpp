/*
 * Turns trigger JSON into an English sentence with times and a zone, then writes it onto the
 * pipeline elements the trigger names. `trigger_schedule` picks a reader by trigger type, and
 * recurrences go through `recurrence_schedule`, which builds the sentence from the interval, days
 * and times. Absent or mistyped settings fall back to defaults instead of raising errors.
 * `data_factory_trigger_schedule` matches pipelines by lower-cased id and changes the elements in
 * place, so the order of the triggers decides which one sets the times and zone.
 */
#include "core/azure/data_factory_triggers.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/azure/azure_estate.hpp"
#include "core/azure/azure_selections.hpp"
#include "core/model/azure_property_keys.hpp"
#include "core/model/property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace quav::core::azure {
namespace {

using base::json::Value;

// The first `count` characters of a text (whole characters, not bytes).
std::string_view first_characters(std::string_view text, std::size_t count) {
    // Advances by each character's byte length, so the cut never lands inside a multi-byte
    // character. The result is a view into `text` and must not outlive it.
    std::size_t at = 0;
    for (std::size_t taken = 0; at < text.size() && taken < count; ++taken) at += base::decode_char(text, at).length;
    return text.substr(0, at);
}

std::optional<std::int64_t> whole_number(const Value& value) {
    // Unsigned comes first because the JSON library also reports unsigned numbers as integers. A
    // value above the signed maximum gives none instead of wrapping to a negative; 1.5 is neither
    // kind and gives none too.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

// A missing or fractional interval counts as 1. Zero and negative numbers pass through, and the
// callers' tests against 2 treat them like 1.
std::int64_t interval_of(const Value& settings) { return whole_number(value_at(settings, "/interval")).value_or(1); }

// (15, "Minute") gives "Every 15 minutes"; (1, "Hour") gives "Every hour".
std::string every(std::int64_t interval, std::string_view frequency) {
    const std::string word = base::ascii_lower(frequency);
    if (interval >= 2) return fmt::format("Every {} {}s", interval, word);
    return "Every " + word;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// Combines each hour with each minute, or falls back to the start time when no hours are listed.
// Hours 18, 6 with minutes 30, 0 give 06:00, 06:30, 18:00, 18:30. Minutes without hours are not
// used.
std::vector<std::string> times_of_day(const Value& recurrence) {
    std::vector<std::int64_t> hours;
    std::vector<std::int64_t> minutes;
    const Value& plan = value_at(recurrence, "/schedule");
    for (const auto& [pointer, into] : {std::pair{"/hours", &hours}, std::pair{"/minutes", &minutes}}) {
        const Value& items = value_at(plan, pointer);
        if (!items.is_array()) continue;
        for (const Value& item : items)
            if (const auto number = whole_number(item)) into->push_back(*number);
    }
    std::vector<std::string> times;
    if (!hours.empty()) {
        // Hours alone mean on the hour.
        if (minutes.empty()) minutes.push_back(0);
        std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
        for (const std::int64_t hour : hours)
            for (const std::int64_t minute : minutes) pairs.emplace_back(hour, minute);
        // Sorted as numbers before formatting, because callers take the first entry as the
        // earliest time of day.
        std::ranges::sort(pairs);
        for (const auto& [hour, minute] : pairs) times.push_back(fmt::format("{:02}:{:02}", hour, minute));
        return times;
    }
    const Value& start = value_at(recurrence, "/startTime");
    if (!start.is_string()) return times;
    const std::string_view text = start.get_ref<const std::string&>();
    const std::size_t t = text.find('T');
    if (t == std::string_view::npos) return times;
    // For "2024-01-01T06:30:00Z" this leaves "06:30:00Z", of which the first five characters are
    // the time.
    std::string_view after = text.substr(t + 1);
    after = after.substr(0, after.find('T'));
    const std::string_view time = first_characters(after, 5);
    // A shorter rest, such as "6:30", gives no time at all.
    if (time.size() == 5) times.emplace_back(time);
    return times;
}

// Starts with a space so it can be appended directly, and is empty without times. Up to four times
// are listed; six starting at 00:00 become " 6 times a day from 00:00".
std::string at_part(const std::vector<std::string>& times) {
    if (times.empty()) return {};
    if (times.size() == 1) return " at " + times.front();
    if (times.size() <= 4) return " at " + joined(times, ", ");
    return fmt::format(" {} times a day from {}", times.size(), times.front());
}

schedule::Schedule recurrence_schedule(const Value& settings) {
    const Value& recurrence = value_at(settings, "/recurrence");
    const Value& frequency_value = value_at(recurrence, "/frequency");
    // Compared by exact case below, so "day" matches no named branch and reaches the general
    // ending, where interval 3 still reads "Every 3 days".
    const std::string frequency = frequency_value.is_string() ? frequency_value.get<std::string>() : "Day";
    const std::int64_t interval = interval_of(recurrence);
    const Value& zone = value_at(recurrence, "/timeZone");
    schedule::Schedule result;
    result.tz = zone.is_string() && !zone.get_ref<const std::string&>().empty() ? zone.get<std::string>() : "UTC";
    // Returns before times are read, so a schedule of minutes or hours carries no time of day even
    // if hours are listed.
    if (frequency == "Minute" || frequency == "Hour") {
        result.text = every(interval, frequency);
        return result;
    }
    result.times = times_of_day(recurrence);
    if (!result.times.empty()) result.at = result.times.front();
    const std::string at = at_part(result.times);

    std::vector<std::string> weekdays;
    if (const Value& days = value_at(recurrence, "/schedule/weekDays"); days.is_array()) {
        for (const Value& day : days)
            if (day.is_string()) weekdays.emplace_back(first_characters(day.get_ref<const std::string&>(), 3));
    }
    // Every second week or month is not every week or month: the interval stays in the sentence.
    const std::string every_other = interval >= 2 ? every(interval, frequency) + " on " : std::string();
    // A week without named days falls through to the end and reads "Weekly" or "Every 2 weeks".
    if (frequency == "Week" && !weekdays.empty()) {
        // The comparison depends on order: the same five days starting with Friday are listed one
        // by one.
        const bool weekdays_only = weekdays == std::vector<std::string>{"Mon", "Tue", "Wed", "Thu", "Fri"};
        result.text = every_other + (weekdays_only ? "Mon\u2013Fri" : joined(weekdays, ", ")) + at;
        return result;
    }
    if (frequency == "Month") {
        std::vector<std::string> days;
        // `dump` keeps the number as written, so -1 stays "-1".
        if (const Value& month_days = value_at(recurrence, "/schedule/monthDays"); month_days.is_array())
            for (const Value& day : month_days) days.push_back(day.dump());
        if (interval >= 2) {
            result.text = days.empty() ? every(interval, frequency) + at : every_other + "day " + joined(days, ", ") + at;
        } else {
            result.text = days.empty() ? "Monthly" + at : "Monthly on day " + joined(days, ", ") + at;
        }
        return result;
    }
    if (interval < 2)
        result.text = (frequency == "Week" ? "Weekly" : "Daily") + at;
    else
        result.text = every(interval, frequency) + at;
    return result;
}

} // namespace

std::optional<TriggerSchedule> trigger_schedule(const Value& trigger) {
    const Value& properties = value_at(trigger, "/properties");
    if (!trigger.is_object() || !trigger.contains("properties")) return std::nullopt;
    const Value& settings = value_at(properties, "/typeProperties");
    // Matched by exact spelling; "scheduletrigger" is not read.
    const std::string type = text_at(properties, "/type");
    TriggerSchedule result;
    if (type == "ScheduleTrigger") {
        result.schedule = recurrence_schedule(settings);
        result.pipelines = azure::trigger_pipeline_names(properties);
    } else if (type == "TumblingWindowTrigger") {
        // This type keeps frequency and interval directly under the type properties, without a
        // recurrence object, and names a single pipeline instead of a list.
        const Value& frequency = value_at(settings, "/frequency");
        result.schedule.text =
            every(interval_of(settings), frequency.is_string() ? frequency.get<std::string>() : "Hour") +
            " (tumbling window)";
        result.schedule.tz = "UTC";
        const Value& pipeline = value_at(properties, "/pipeline/pipelineReference/referenceName");
        if (pipeline.is_string()) result.pipelines.push_back(pipeline.get<std::string>());
    } else if (type == "BlobEventsTrigger" || type == "CustomEventsTrigger") {
        // The zone is not set, since an event has no clock time.
        result.schedule.text = type == "BlobEventsTrigger" ? "When files arrive" : "On an event";
        result.pipelines = azure::trigger_pipeline_names(properties);
    } else {
        return std::nullopt;
    }
    // Added to the sentence before the zone is written, giving "Daily at 06:00, stopped (UTC)". A
    // stopped trigger still marks its pipelines.
    if (text_at(properties, "/runtimeState") == "Stopped") result.schedule.text += ", stopped";
    return result;
}

void data_factory_trigger_schedule(std::map<std::string, model::Element, std::less<>>& elements,
                                   std::string_view factory_key, const std::vector<Value>& triggers) {
    // Element ids are lower-case, so both the factory key and each pipeline name are folded before
    // the lookup.
    const std::string key = base::to_lower(factory_key);
    for (const Value& trigger : triggers) {
        const auto read = trigger_schedule(trigger);
        if (!read) continue;
        for (const std::string& name : read->pipelines) {
            const auto found = elements.find(fmt::format("adf:{}/pipeline/{}", key, base::to_lower(name)));
            // A name without an element is skipped; triggers never create pipelines.
            if (found == elements.end()) continue;
            auto& properties = found->second.properties;
            // A non-empty sentence already on the element is extended, whoever wrote it. Only the
            // text grows: times and zone stay those of the first, and the added part shows no zone
            // because it bypasses `write_schedule_properties`.
            const auto old = properties.find(model::kSchedule);
            if (old != properties.end() && !old->second.empty())
                properties.insert_or_assign(model::kSchedule, fmt::format("{}; {}", old->second, read->schedule.text));
            else
                schedule::write_schedule_properties(read->schedule, properties);
            properties[std::string(model::kAdfTrigger)] = text_at(trigger, "/name");
        }
    }
}

} // namespace quav::core::azure
