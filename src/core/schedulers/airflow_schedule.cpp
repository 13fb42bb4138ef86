/*
 * Works out when an Airflow DAG runs from its JSON and describes it as a Schedule. A typed
 * schedule_interval is tried first; without one the timetable text is read as a preset or cron
 * expression, and then by keywords. Text that fits none of these is kept as it stands. A paused
 * flag is applied last and adds to the sentence whichever way was taken.
 */
#include "core/schedulers/airflow_schedule.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/schedule/cron.hpp"
#include "core/schedule/schedule_text.hpp"
#include "core/schedulers/scheduler_model.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace quav::core::schedulers {
namespace {

// Presets missing here, such as @once, are not turned into cron and go on as plain text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kPresets{{
    {"@hourly", "0 * * * *"},
    {"@daily", "0 0 * * *"},
    {"@midnight", "0 0 * * *"},
    {"@weekly", "0 0 * * 0"},
    {"@monthly", "0 0 1 * *"},
    {"@quarterly", "0 0 1 */3 *"},
    {"@yearly", "0 0 1 1 *"},
    {"@annually", "0 0 1 1 *"},
}};

// Missing members, text and fractions such as 0.5 count as 0, as does an unsigned number above
// INT64_MAX, which a cast would turn negative.
std::int64_t whole_or_zero(const base::json::Value& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) return 0;
    if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<std::int64_t>();
    if (found->is_number_unsigned() && found->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(found->get<std::uint64_t>());
    return 0;
}

// "#" is not among these, so a field such as 1#2 keeps the whole text from being read as cron.
bool is_cron_field_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '/' ||
           c == ',' || c == '-' || c == '?';
}

// The caller must have checked that __type exists and is a string, since it is read here without a
// test.
schedule::Schedule from_typed_interval(const base::json::Value& interval, std::string_view tz) {
    const std::string& type = interval.find("__type")->get_ref<const std::string&>();
    if (type == "TimeDelta") {
        // Saturating: a hostile answer must not overflow the sum.
        const std::int64_t days = whole_or_zero(interval, "days");
        const std::int64_t seconds = whole_or_zero(interval, "seconds");
        std::int64_t total = 0;
        // An overflow needs days other than 0 and goes in their direction, so their sign picks the
        // limit. With days at 9223372036854775807 the total becomes INT64_MAX, which is
        // 153722867280912930 minutes.
        if (__builtin_mul_overflow(days, std::int64_t{86'400}, &total) ||
            __builtin_add_overflow(total, seconds, &total))
            total = days < 0 ? INT64_MIN : INT64_MAX;
        return interval_schedule(total / 60);
    }
    if (type == "CronExpression") {
        const auto member = interval.find("value");
        const std::string value =
            member != interval.end() && member->is_string() ? member->get<std::string>() : std::string();
        if (auto cron = airflow_preset_cron(value, tz)) return std::move(*cron);
        return schedule::text_schedule(value);
    }
    return schedule::text_schedule(fmt::format("{} schedule", type));
}

} // namespace

std::optional<schedule::Schedule> airflow_preset_cron(std::string_view text, std::string_view tz) {
    const std::string_view trimmed = base::trim_white_space(text);
    // Stays empty when no preset matches, which sends the text to the cron check below.
    std::string_view cron;
    for (const auto& [preset, expression] : kPresets)
        if (trimmed == preset) cron = expression;
    if (cron.empty()) {
        const auto fields = schedule::split_white_space(trimmed);
        const bool shaped = fields.size() == 5 && std::ranges::all_of(fields, [](std::string_view field) {
                                return std::ranges::all_of(field, is_cron_field_char);
                            });
        if (!shaped) return std::nullopt;
        cron = trimmed;
    }
    return schedule::describe_cron(cron, tz);
}

schedule::Schedule map_airflow_dag(const base::json::Value& dag, std::string_view tz) {
    std::string summary;
    if (dag.is_object()) {
        const auto timetable = dag.find("timetable_summary");
        const auto description = dag.find("timetable_description");
        // An empty summary does not count, so the description can still speak for the DAG.
        if (timetable != dag.end() && timetable->is_string() && !timetable->get_ref<const std::string&>().empty())
            summary = timetable->get<std::string>();
        else if (description != dag.end() && description->is_string())
            summary = description->get<std::string>();
    }
    schedule::Schedule result;
    const auto interval = dag.is_object() ? dag.find("schedule_interval") : dag.end();
    // The end test must come first, as the later ones dereference the iterator.
    const bool typed = interval != dag.end() && interval->is_object() && interval->contains("__type") &&
                       interval->find("__type")->is_string();
    if (typed) {
        result = from_typed_interval(*interval, tz);
    } else if (auto cron = airflow_preset_cron(summary, tz)) {
        result = std::move(*cron);
    } else {
        // Datasets are looked for before the manual words, so a text holding both is described as
        // waiting for datasets.
        const std::string lower = base::ascii_lower(summary);
        if (lower.find("dataset") != lower.npos || lower.find("asset") != lower.npos)
            result = schedule::text_schedule("When the datasets it reads are updated");
        else if (lower.empty() || lower == "none" || lower.find("never") != lower.npos)
            result = schedule::text_schedule("Triggered: started by hand or by another DAG");
        else
            result = schedule::text_schedule(summary);
    }
    if (dag.is_object()) {
        const auto paused = dag.find("is_paused");
        // Only a JSON true counts; the text "true" does not. The cron and times of a paused DAG
        // stay in place.
        if (paused != dag.end() && paused->is_boolean() && paused->get<bool>()) result.text += ", paused";
    }
    return result;
}

std::optional<std::string> airflow_timezone(const base::json::Value& value) {
    if (!value.is_string()) return std::nullopt;
    std::string_view text = base::trim_white_space(value.get_ref<const std::string&>());
    if (const std::size_t quote = text.find_first_of("'\""); quote != text.npos) {
        text = text.substr(quote + 1);
        // With no closing quote the search gives npos and the rest is kept: Timezone('Asia/Tokyo
        // gives Asia/Tokyo. Empty quotes leave nothing and end as none.
        text = text.substr(0, text.find_first_of("'\""));
    }
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

} // namespace quav::core::schedulers
