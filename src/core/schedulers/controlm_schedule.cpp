/*
 * Turns the calendar fields of one Control-M job into a schedule with a readable text. A filled
 * interval settles the answer at once; otherwise a start time of four digits is required, and week
 * days, month days and months are worked in around it. The weekly description comes first and
 * fills the result, after which only its text is replaced or extended, so the month suffix has to
 * be added last.
 */
#include "core/schedulers/controlm.hpp"

#include "base/unicode_text.hpp"
#include "core/schedule/schedule_text.hpp"
#include "core/schedule/weekday.hpp"
#include "core/schedule/weekly_times.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>

namespace quav::core::schedulers {
namespace {

bool is_all(std::string_view text) { return base::ascii_lower(base::trim_white_space(text)) == "all"; }

// "JAN" to "January"; a word that names no month as it stands.
std::string month_name(std::string_view entry) {
    static constexpr std::array<std::string_view, 12> kNames{"January", "February", "March",     "April",
                                                             "May",     "June",     "July",      "August",
                                                             "September", "October", "November", "December"};
    const std::string lower = base::ascii_lower(base::trim_white_space(entry));
    for (const auto name : kNames) {
        // Three letters are enough to tell "jun" from "jul" and "mar" from "may". "sept" also
        // gives "September", while "1" is too short and comes back as "1".
        if (lower.size() >= 3 && base::ascii_lower(name).starts_with(lower)) return std::string(name);
    }
    return std::string(base::trim_white_space(entry));
}

} // namespace

std::optional<schedule::Schedule> controlm_schedule(std::string_view from_time,
                                                    const std::vector<std::string>& week_days,
                                                    std::string_view month_days,
                                                    std::optional<std::string_view> every,
                                                    std::optional<std::string_view> tz,
                                                    const ControlmCalendar& calendar) {
    // An empty interval counts as none, so such a job falls through to its start time.
    if (every && !every->empty()) return schedule::text_schedule(fmt::format("Cyclic, every {}", *every));
    // Separators are dropped, so "0630" and "06:30" both become "06:30"; a different digit count,
    // as in "630", gives no schedule.
    std::string digits;
    for (const char c : from_time)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.size() != 4) return std::nullopt;
    const std::vector<std::string> start{fmt::format("{}:{}", digits.substr(0, 2), digits.substr(2))};

    std::vector<std::uint64_t> days;
    for (const std::string& entry : week_days) {
        if (entry.empty() || base::ascii_lower(entry) == "all") continue;
        const std::string_view trimmed = base::trim_white_space(entry);
        // Numbers are tried before names and kept from 0 to 6; a larger one is dropped without
        // being tried as a name.
        if (const auto number = schedule::read_number(trimmed)) {
            if (*number < 7) days.push_back(*number);
            continue;
        }
        if (const auto day = schedule::parse_weekday(entry)) days.push_back(*day);
    }
    schedule::Schedule result = schedule::describe_weekly_times(start, days, tz);
    const std::string_view month = base::trim_white_space(month_days);
    const bool on_month_days = !month.empty() && !is_all(month);
    if (on_month_days && week_days.empty()) {
        result.text = fmt::format("Monthly on day {} at {}", month, result.at.value_or(""));
    } else if (on_month_days && !days.empty()) {
        // Control-M runs on the week days or on the month days, or with AND only on dates that are both.
        std::vector<std::string> listed;
        // The clamp to month.size() closes the last piece, and comma + 1 then passes the end and
        // stops the loop. Empty pieces are dropped, so "1,,15" lists 1 and 15.
        for (std::size_t at = 0; at <= month.size();) {
            const std::size_t comma = std::min(month.find(',', at), month.size());
            if (const auto day = base::trim_white_space(month.substr(at, comma - at)); !day.empty())
                listed.emplace_back(day);
            at = comma + 1;
        }
        // Called without times or zone to get wording for the days alone, because the time is
        // appended once, after the month days.
        const std::string phrase = schedule::describe_weekly_times({}, days, std::nullopt).text;
        result.text = fmt::format("{} {} day{} {} at {}", phrase, calendar.days_and ? "falling on" : "or on",
                                  listed.size() == 1 ? "" : "s", fmt::join(listed, ", "), result.at.value_or(""));
    }
    std::vector<std::string> months;
    for (const std::string& entry : calendar.months) {
        if (base::trim_white_space(entry).empty() || is_all(entry)) continue;
        months.push_back(month_name(entry));
    }
    if (!months.empty()) result.text += fmt::format(", in {}", fmt::join(months, ", "));
    return result;
}

} // namespace quav::core::schedulers
