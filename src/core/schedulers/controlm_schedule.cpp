#include "core/schedulers/controlm.hpp"

#include "base/unicode_text.hpp"
#include "core/schedule/schedule_text.hpp"
#include "core/schedule/weekday.hpp"
#include "core/schedule/weekly_times.hpp"

#include <fmt/format.h>

namespace quav::core::schedulers {

std::optional<schedule::Schedule> controlm_schedule(std::string_view from_time,
                                                    const std::vector<std::string>& week_days,
                                                    std::string_view month_days,
                                                    std::optional<std::string_view> every,
                                                    std::optional<std::string_view> tz) {
    if (every && !every->empty()) return schedule::text_schedule(fmt::format("Cyclic, every {}", *every));
    std::string digits;
    for (const char c : from_time)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.size() != 4) return std::nullopt;
    const std::vector<std::string> start{fmt::format("{}:{}", digits.substr(0, 2), digits.substr(2))};

    std::vector<std::uint64_t> days;
    for (const std::string& entry : week_days) {
        if (entry.empty() || base::ascii_lower(entry) == "all") continue;
        const std::string_view trimmed = base::trim_white_space(entry);
        if (const auto number = schedule::read_number(trimmed)) {
            if (*number < 7) days.push_back(*number);
            continue;
        }
        if (const auto day = schedule::parse_weekday(entry)) days.push_back(*day);
    }
    schedule::Schedule result = schedule::describe_weekly_times(start, days, tz);
    const std::string_view month = base::trim_white_space(month_days);
    if (!month.empty() && base::ascii_lower(month) != "all" && week_days.empty())
        result.text = fmt::format("Monthly on day {} at {}", month, result.at.value_or(""));
    return result;
}

} // namespace quav::core::schedulers
