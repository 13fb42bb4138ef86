/*
 * Builds the sentence for a SQL Agent job from two parts: the frequency type picks the day part,
 * and the sub-day type adds either a repeat ("every 15 minutes from 00:00") or the plain start
 * time. Types that depend on an event, and unknown ones, return early with text alone.
 */
#include "core/schedule/sql_agent_schedule.hpp"

#include "core/schedule/weekday.hpp"

#include <fmt/format.h>

#include <optional>

namespace quav::core::schedule {

namespace {

constexpr Weekday kAllDays = 7;

// Bit 0 is Sunday and bit 6 Saturday: 62 is 2+4+8+16+32, so Monday to Friday, and 65 is 1+64, so
// "Sun, Sat". Higher bits are ignored, so 130 reads as 2, "Mon".
std::string weekday_bits_phrase(std::int64_t bits) {
    std::vector<Weekday> days;
    for (Weekday day = 0; day < kAllDays; ++day)
        if ((bits >> day) & 1) days.push_back(day);
    if (days.size() == kAllDays) return "Daily";
    if (days == std::vector<Weekday>{1, 2, 3, 4, 5}) return "Mon\u2013Fri";
    // Saturday and Sunday stay "Sun, Sat" here, unlike the cron phrase "Sat and Sun".
    std::string phrase;
    for (Weekday day : days) {
        if (!phrase.empty()) phrase += ", ";
        phrase += weekday_name(day);
    }
    return phrase;
}

} // namespace

Schedule describe_sql_agent_schedule(std::int64_t freq_type, std::int64_t freq_interval, std::int64_t freq_subday_type,
                                     std::int64_t freq_subday_interval, std::int64_t active_start_time) {
    // Truncating division, as the catalogue's own arithmetic does; a negative time stays negative.
    const std::int64_t hours = active_start_time / 10000;
    // 63000 gives 6 hours, then 630 % 100 = 30 minutes; the last two digits, the seconds, are
    // dropped.
    const std::int64_t minutes = (active_start_time / 100) % 100;
    const std::string time = fmt::format("{:02}:{:02}", hours, minutes);

    // Stays empty for a sub-day type other than 2, 4 or 8, which means a single start.
    std::optional<std::string> subday;
    if (freq_subday_type == 2) subday = fmt::format("every {} seconds from {}", freq_subday_interval, time);
    if (freq_subday_type == 4) subday = fmt::format("every {} minutes from {}", freq_subday_interval, time);
    if (freq_subday_type == 8) subday = fmt::format("every {} hours from {}", freq_subday_interval, time);

    Schedule schedule;
    std::optional<std::string> day_part;
    switch (freq_type) {
    case 1: schedule.text = fmt::format("Once at {}", time); break;
    case 4: day_part = freq_interval >= 2 ? fmt::format("Every {} days", freq_interval) : std::string("Daily"); break;
    case 8: day_part = weekday_bits_phrase(freq_interval); break;
    case 16: day_part = fmt::format("Monthly on day {}", freq_interval); break;
    case 32: day_part = "Monthly"; break;
    case 64: return text_schedule("When SQL Agent starts");
    case 128: return text_schedule("When the server is idle");
    default: return text_schedule("On a schedule");
    }
    if (day_part)
        schedule.text = subday ? fmt::format("{}, {}", *day_part, *subday) : fmt::format("{} at {}", *day_part, time);
    // A repeating job has no single time to show. This holds for type 1 too, although its sentence
    // leaves the repeat out.
    if (!subday) schedule.at = time;
    return schedule;
}

} // namespace quav::core::schedule
