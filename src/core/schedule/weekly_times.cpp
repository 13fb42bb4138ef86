/*
 * Turns raw start times and day numbers into a Schedule with a readable sentence. Both inputs are
 * first filtered, sorted and stripped of repeats. The sentence, at and times are then built from
 * those cleaned lists, so they agree with each other.
 */
#include "core/schedule/weekly_times.hpp"

#include "base/unicode_text.hpp"
#include "core/schedule/time_of_day.hpp"
#include "core/schedule/weekday.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::schedule {
namespace {

// Beyond four times a sentence listing them all stops being readable.
constexpr std::size_t kMostTimesListed = 4;

std::vector<std::string> normalized_times(std::span<const std::string> times) {
    std::vector<std::string> out;
    for (const auto& text : times) {
        if (auto time = normalize_time(text)) out.push_back(std::move(*time));
    }
    std::ranges::sort(out);
    // unique removes only neighbouring repeats, so the sort has to come first: 23:00, 07:15, 07:15
    // becomes 07:15, 23:00.
    const auto repeats = std::ranges::unique(out);
    out.erase(repeats.begin(), repeats.end());
    return out;
}

std::vector<Weekday> distinct_days(std::span<const std::uint64_t> weekdays) {
    std::vector<Weekday> days;
    for (std::uint64_t day : weekdays) {
        // Checked at 64 bits before the cast: 4294967296 would narrow to 0 and pass for Sunday.
        if (day <= 6) days.push_back(static_cast<Weekday>(day));
    }
    std::ranges::sort(days);
    const auto repeats = std::ranges::unique(days);
    days.erase(repeats.begin(), repeats.end());
    return days;
}

} // namespace

Schedule describe_weekly_times(std::span<const std::string> times, std::span<const std::uint64_t> weekdays,
                               std::optional<std::string_view> tz) {
    const auto start_times = normalized_times(times);
    const auto days = distinct_days(weekdays);
    // No days named means the job is not held to particular days.
    const std::string phrase = days.empty() ? std::string("Daily") : day_phrase(days);

    Schedule schedule;
    if (start_times.empty()) {
        schedule.text = phrase;
    } else if (start_times.size() <= kMostTimesListed) {
        schedule.text = fmt::format("{} at {}", phrase, fmt::join(start_times, ", "));
    } else {
        // Four times are still listed; a fifth switches to the count and the earliest time, as in
        // "Tue, 5 times from 01:00".
        schedule.text = fmt::format("{}, {} times from {}", phrase, start_times.size(), start_times.front());
    }
    if (!start_times.empty()) schedule.at = start_times.front();
    // A single start time is held in at alone; times is filled from two on.
    if (start_times.size() >= 2) schedule.times = start_times;
    if (tz) {
        const auto zone = base::trim_white_space(*tz);
        if (!zone.empty()) schedule.tz = std::string(zone);
    }
    return schedule;
}

} // namespace quav::core::schedule
