#include "core/schedule/cron.hpp"

#include "core/schedule/schedule_text.hpp"
#include "core/schedule/time_of_day.hpp"
#include "core/schedule/weekday.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <variant>

namespace quav::core::schedule {
namespace {

constexpr std::uint32_t kLastSecond = 59;
constexpr std::uint32_t kLastMinute = 59;
constexpr std::uint32_t kLastHour = 23;
constexpr std::uint32_t kLastDayOfMonth = 31;

bool any_day(std::string_view field) {
    return field == "*" || field == "?";
}

bool is_digits(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// A number past the field's range ("75" minutes, "*/0", "30/5" hours) makes no time a
// scheduler would accept; a sentence such as "Daily at 25:00" would state one anyway.
bool out_of_range(std::string_view field, std::uint32_t last) {
    const auto number = read_number(field);
    if (number) return *number > last;
    const auto cut = cut_at_first(field, '/');
    if (!cut) return false;
    const auto base = read_number(cut->before);
    const auto step = read_number(cut->after);
    return (base && *base > last) || (step && (*step == 0 || *step > last));
}

struct Unreadable {}; // shown as written
struct Refused {};    // a day number no scheduler accepts
using DayList = std::variant<std::vector<Weekday>, Unreadable, Refused>;

std::variant<Weekday, Unreadable, Refused> quartz_day(std::string_view text) {
    if (auto day = parse_quartz_weekday(text)) return *day;
    if (is_digits(text)) return Refused{};
    return Unreadable{};
}

// One item of a Quartz day-of-week list: a day, a range "FRI-MON" (wrapping past Saturday), and
// either with a step ("2-6/2", "2/3", "*/2").
DayList read_day_item(std::string_view item, std::array<bool, 7>& chosen) {
    std::uint32_t step = 1;
    if (const auto cut = cut_at_first(item, '/')) {
        const auto number = read_number(cut->after);
        if (!number) return Unreadable{};
        if (*number == 0) return Refused{};
        step = *number;
        item = cut->before;
    }
    Weekday first = 0;
    Weekday last = 6;
    if (item == "*") {
        // every step-th day from Sunday
    } else if (const auto range = cut_at_first(item, '-')) {
        const auto from = quartz_day(range->before);
        const auto to = quartz_day(range->after);
        if (std::holds_alternative<Refused>(from) || std::holds_alternative<Refused>(to)) return Refused{};
        if (!std::holds_alternative<Weekday>(from) || !std::holds_alternative<Weekday>(to)) return Unreadable{};
        first = std::get<Weekday>(from);
        last = std::get<Weekday>(to);
    } else {
        const auto day = quartz_day(item);
        if (std::holds_alternative<Refused>(day)) return Refused{};
        if (!std::holds_alternative<Weekday>(day)) return Unreadable{};
        first = std::get<Weekday>(day);
        // "2/3" runs from Monday to the week's end; a lone day is that day only.
        last = step == 1 ? first : 6;
    }
    const std::uint32_t span = (last + 7 - first) % 7;
    for (std::uint32_t offset = 0; offset <= span; offset += step) chosen[(first + offset) % 7] = true;
    return std::vector<Weekday>{};
}

DayList read_day_list(std::string_view field) {
    std::array<bool, 7> chosen{};
    std::string_view rest = field;
    while (true) {
        const auto cut = cut_at_first(rest, ',');
        const auto item = cut ? cut->before : rest;
        auto read = read_day_item(item, chosen);
        if (!std::holds_alternative<std::vector<Weekday>>(read)) return read;
        if (!cut) break;
        rest = cut->after;
    }
    std::vector<Weekday> days;
    for (Weekday day = 0; day < chosen.size(); ++day) {
        if (chosen[day]) days.push_back(day);
    }
    return days;
}

std::optional<std::uint32_t> field_step(std::string_view field) {
    const auto cut = cut_at_first(field, '/');
    if (!cut) return std::nullopt;
    return parse_cron_step(cut->before, cut->after);
}

struct EveryDay {};
// What the day-of-week field adds to a sentence: nothing (every day), the day phrase, or the
// field as written when it is beyond the phrases (2#1, 6L).
using DayWords = std::variant<EveryDay, std::string, Refused>;

DayWords day_words(std::string_view day_of_week) {
    if (any_day(day_of_week)) return EveryDay{};
    const auto days = read_day_list(day_of_week);
    if (std::holds_alternative<Refused>(days)) return Refused{};
    if (std::holds_alternative<Unreadable>(days)) return std::string(day_of_week);
    const auto& list = std::get<std::vector<Weekday>>(days);
    if (list.size() == 7) return EveryDay{};
    return day_phrase(list);
}

// A job held to some weekdays says so even when it runs many times a day: "Hourly at :00"
// alone would show a Monday-only job as running every day.
std::string on_days(std::string sentence, const DayWords& days) {
    if (const auto* phrase = std::get_if<std::string>(&days)) return fmt::format("{} on {}", sentence, *phrase);
    return sentence;
}

// The sentence of a Quartz expression's fields, or none for the fallback.
std::optional<Schedule> describe_quartz_fields(std::span<const std::string_view> fields) {
    const auto seconds = fields[0];
    const auto minutes = fields[1];
    const auto hours = fields[2];
    const auto day_of_month = fields[3];
    const auto month = fields[4];
    const auto day_of_week = fields[5];
    if (out_of_range(seconds, kLastSecond) || out_of_range(minutes, kLastMinute) || out_of_range(hours, kLastHour)) {
        return std::nullopt;
    }
    const DayWords days = day_words(day_of_week);
    if (std::holds_alternative<Refused>(days)) return std::nullopt;

    const bool every_day = any_day(day_of_month) && month == "*";
    const auto minute = read_number(minutes);
    const auto hour = read_number(hours);
    Schedule schedule;

    if (minute && !hour) {
        std::optional<std::uint32_t> hour_step;
        if (every_day) hour_step = field_step(hours);
        if (hours == "*" && every_day) {
            schedule.text = on_days(fmt::format("Hourly at :{:02}", *minute), days);
            return schedule;
        }
        if (hour_step) {
            schedule.text = on_days(*hour_step == 1 ? fmt::format("Hourly at :{:02}", *minute)
                                                    : fmt::format("Every {} hours at :{:02}", *hour_step, *minute),
                                    days);
            return schedule;
        }
    }

    if (minute && hour) {
        const std::string time = format_hh_mm(*hour, *minute);
        if (every_day) {
            schedule.at = time;
            const auto* phrase = std::get_if<std::string>(&days);
            schedule.text = phrase ? fmt::format("{} at {}", *phrase, time) : fmt::format("Daily at {}", time);
            return schedule;
        }
        // A day of the month together with weekdays is no single monthly date.
        if (month == "*" && std::holds_alternative<EveryDay>(days)) {
            if (const auto day = read_number(day_of_month)) {
                if (*day == 0 || *day > kLastDayOfMonth) return std::nullopt;
                schedule.at = time;
                schedule.text = fmt::format("Monthly on day {} at {}", day_of_month, time);
                return schedule;
            }
        }
    }

    if (const auto minute_step = field_step(minutes); minute_step && every_day && hours == "*") {
        schedule.text = on_days(fmt::format("Every {} minutes", *minute_step), days);
        return schedule;
    }
    return std::nullopt;
}

Schedule unread(std::string_view expression, std::optional<std::string_view> tz) {
    Schedule schedule;
    schedule.text = fmt::format("cron {}", expression);
    if (tz) schedule.tz = std::string(*tz);
    schedule.cron = std::string(expression);
    return schedule;
}

// Classic cron counts Sunday as 0 or 7, Quartz as 1. Steps convert their starting day; a day
// past 7 is kept out so it cannot wrap round to a real one.
std::optional<std::string> quartz_day_of_week(std::string_view field) {
    std::string out;
    std::string_view rest = field;
    bool first_item = true;
    while (true) {
        const auto item_cut = cut_at_first(rest, ',');
        std::string_view item = item_cut ? item_cut->before : rest;
        if (!first_item) out += ',';
        first_item = false;
        bool first_piece = true;
        while (true) {
            const auto piece_cut = cut_at_first(item, '-');
            const std::string_view piece = piece_cut ? piece_cut->before : item;
            if (!first_piece) out += '-';
            first_piece = false;
            const auto step_cut = cut_at_first(piece, '/');
            const std::string_view day = step_cut ? step_cut->before : piece;
            if (const auto number = read_number(day)) {
                if (*number > 7) return std::nullopt;
                out += fmt::format("{}", *number % 7 + 1);
                if (step_cut) out += fmt::format("/{}", step_cut->after);
            } else {
                out += piece;
            }
            if (!piece_cut) break;
            item = piece_cut->after;
        }
        if (!item_cut) break;
        rest = item_cut->after;
    }
    return out;
}

} // namespace

std::optional<std::uint32_t> parse_cron_step(std::string_view base, std::string_view step) {
    if (base != "*" && !read_number(base)) return std::nullopt;
    return read_number(step);
}

Schedule describe_cron_times(std::string_view expression, std::optional<std::string_view> tz) {
    const auto fields = split_white_space(expression);
    if (fields.size() < 6) return unread(expression, tz);
    auto described = describe_quartz_fields(std::span(fields).first(6));
    if (!described) return unread(expression, tz);
    if (tz) described->tz = std::string(*tz);
    described->cron = std::string(expression);
    return std::move(*described);
}

Schedule describe_cron(std::string_view expression, std::optional<std::string_view> tz) {
    const auto fields = split_white_space(expression);
    if (fields.size() != 5) return unread(expression, tz);
    const auto day_of_week = quartz_day_of_week(fields[4]);
    if (!day_of_week) return unread(expression, tz);

    const std::string_view day_of_month = fields[2];
    // Views of the fields, the weekdays read above or fixed words, all alive until the format.
    std::string_view quartz_day_of_month;
    std::string_view quartz_day_of_week_text;
    if (day_of_month == "*") {
        quartz_day_of_month = *day_of_week == "*" ? "*" : "?";
        quartz_day_of_week_text = *day_of_week == "*" ? std::string_view("?") : std::string_view(*day_of_week);
    } else {
        // Classic cron runs on either day when both are restricted ("0 9 1 * 1": the 1st and
        // every Monday); Quartz cannot say that, and dropping the weekdays would hide most runs.
        if (*day_of_week != "*" && *day_of_week != "?") return unread(expression, tz);
        quartz_day_of_month = day_of_month;
        quartz_day_of_week_text = "?";
    }
    const std::string quartz = fmt::format("0 {} {} {} {} {}", fields[0], fields[1], quartz_day_of_month, fields[3],
                                           quartz_day_of_week_text);
    Schedule schedule = describe_cron_times(quartz, tz);
    schedule.cron = std::string(expression);
    if (schedule.text.starts_with("cron ")) schedule.text = fmt::format("cron {}", expression);
    return schedule;
}

} // namespace quav::core::schedule
