// Schedules handed over as one free expression whose form varies: AWS cron(...) and rate(...)
// expressions, classic and Quartz cron, and the words people type into schedule files
// ("Mon,Wed 08:30 and 17:00", "every day 02:00"). The form is recognised here and the cron and
// weekly describers do the rest; what cannot be described keeps its own wording.
#pragma once

#include "core/schedule/schedule.hpp"
#include "core/schedule/weekday.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schedule {

// Never fails: the fallback is the trimmed expression as the sentence, with the zone as given.
[[nodiscard]] Schedule describe_schedule_expression(std::string_view expression,
                                                    std::optional<std::string_view> tz = std::nullopt);

// The times of day written in `text`, in order: runs of digits and ":" that hold a ":" and are
// longer than three bytes ("9:30", "17:45:00"), each with an "am" or "pm" that follows it
// (blanks between allowed) kept, so "7:30pm" is read as the evening.
[[nodiscard]] std::vector<std::string> find_time_tokens(std::string_view text);

// The days named in lower-cased `text`, in order, repeats kept: whole day words only ("mon",
// "tues", "friday"; "monthly" names no day), and a range between two of them ("mon-fri",
// "mon to fri", "mon through fri") gives every day it spans, wrapping past Saturday.
[[nodiscard]] std::vector<Weekday> find_weekdays(std::string_view text);

} // namespace quav::core::schedule
