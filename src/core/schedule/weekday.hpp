// Weekdays as schedules number them: 0 = Sunday ... 6 = Saturday, short names Sun ... Sat.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schedule {

using Weekday = std::uint32_t;

// "Sun" ... "Sat"; `day` must be 0-6.
[[nodiscard]] std::string_view weekday_name(Weekday day);

// A weekday word by its first two letters in any case: "Monday", "MON", "mo" -> 1.
[[nodiscard]] std::optional<Weekday> parse_weekday(std::string_view text);

// A whole lower-case word that names a day: at least two letters of the full name ("mo",
// "mon", "monday"), its plural, or "tues", "weds", "thur", "thurs". "monthly" names none.
[[nodiscard]] std::optional<Weekday> weekday_word(std::string_view lowered_word);

// A Quartz day-of-week item: 1-7 (1 = Sunday) or a name by its first three letters.
[[nodiscard]] std::optional<Weekday> parse_quartz_weekday(std::string_view text);

// A written set of days: "Mon-Fri" and "Mon–Fri" are ranges (wrapping past Saturday, so
// "Fri-Mon" is Fri, Sat, Sun, Mon), "Mon,Wed Fri", "Sat and Sun", "Mon through Fri", "daily",
// "weekdays" and "weekends" are read too. Sorted, without repeats. None when any word is not a
// day, so a text that is not a day set is never half-read.
[[nodiscard]] std::optional<std::vector<Weekday>> parse_weekday_list(std::string_view text);

// The phrase for sorted distinct days: "Daily" (all seven), "Sat and Sun", "Mon–Fri", else
// "Sun, Mon, Fri". An empty list gives "" (callers decide what no days means).
[[nodiscard]] std::string day_phrase(std::span<const Weekday> days);

} // namespace quav::core::schedule
