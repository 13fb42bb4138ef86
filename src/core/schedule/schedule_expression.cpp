/*
 * Finds out which form a schedule expression has and hands it to the describer for that form. The
 * forms are tried in a fixed order: cron(...), rate(...), bare cron fields, then clock times with
 * day words. Matching mostly uses a lower-cased copy, while the stored expression and kept wording
 * come from the trimmed input. Text that fits none of them, or whose times cannot be read, becomes
 * the sentence itself.
 */
#include "core/schedule/schedule_expression.hpp"

#include "base/unicode_text.hpp"
#include "core/schedule/cron.hpp"
#include "core/schedule/schedule_text.hpp"
#include "core/schedule/weekly_times.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::schedule {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The inside of "name(...)" in lower-cased `lower`, or none when it is not that form.
std::optional<std::string_view> wrapped(std::string_view lower, std::string_view prefix) {
    // The prefix includes its opening parenthesis, so "rate()" gives an empty inside. The view
    // points into lower, which has to outlive it.
    if (!lower.starts_with(prefix) || lower.size() <= prefix.size() || !lower.ends_with(')')) return std::nullopt;
    return lower.substr(prefix.size(), lower.size() - prefix.size() - 1);
}

bool is_cron_character(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '*' || c == '/' || c == ',' || c == '-' || c == '?' ||
           c == '#';
}

bool has_star_or_digit(std::string_view field) {
    return std::ranges::any_of(field, [](char c) { return c == '*' || is_ascii_digit(c); });
}

bool looks_like_cron(const std::vector<std::string_view>& fields) {
    for (std::string_view field : fields)
        if (!std::ranges::all_of(field, is_cron_character)) return false;
    // Plain words consist of cron characters too, so "run this job each morning" passes the loop;
    // the first two fields then rule it out for want of a star or digit.
    if (fields.size() >= 1 && !has_star_or_digit(fields[0])) return false;
    if (fields.size() >= 2 && !has_star_or_digit(fields[1])) return false;
    return true;
}

Schedule fallback(std::string_view text, std::optional<std::string_view> tz) {
    Schedule schedule = text_schedule(std::string(text));
    if (tz) schedule.tz = std::string(*tz);
    return schedule;
}

} // namespace

std::vector<std::string> find_time_tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!is_ascii_digit(text[at]) && text[at] != ':') {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size() && (is_ascii_digit(text[at]) || text[at] == ':')) ++at;
        std::string token(text.substr(start, at - start));
        // Drops "1200" for lack of a colon and "9:3" for its length; at already stands behind the
        // run, so the scan moves on.
        if (token.find(':') == std::string::npos || token.size() <= 3) continue;
        std::size_t next = at;
        while (next < text.size() && text[next] == ' ') ++next;
        if (next + 2 <= text.size()) {
            const std::string suffix = base::ascii_lower(text.substr(next, 2));
            const bool word_ends = next + 2 == text.size() || !is_ascii_letter(text[next + 2]);
            if ((suffix == "am" || suffix == "pm") && word_ends) {
                token += suffix;
                at = next + 2;
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::vector<Weekday> find_weekdays(std::string_view text) {
    std::vector<Weekday> days;
    // A dash or "to"/"through" right after a day word makes the next day word the range's end.
    bool range_open = false;
    bool after_day = false;
    std::size_t at = 0;
    while (at < text.size()) {
        if (is_ascii_letter(text[at])) {
            const std::size_t start = at;
            while (at < text.size() && is_ascii_letter(text[at])) ++at;
            const std::string_view word = text.substr(start, at - start);
            // Connecting words count right after a day, so the "to" in "from 08:00 to 17:00 on
            // sat" opens no range.
            if (after_day && !range_open && (word == "to" || word == "through" || word == "thru")) {
                range_open = true;
                continue;
            }
            const auto day = word.size() >= 2 ? weekday_word(word) : std::nullopt;
            if (day && range_open && !days.empty()) {
                // The first day is already in the list, so filling starts one later and checks for
                // the end after the push: fri to mon adds 6, 0, 1, and mon-mon goes round the
                // whole week.
                for (Weekday next = (days.back() + 1) % 7;; next = (next + 1) % 7) {
                    days.push_back(next);
                    if (next == *day) break;
                }
            } else if (day) {
                days.push_back(*day);
            }
            after_day = day.has_value();
            range_open = false;
            continue;
        }
        const auto decoded = base::decode_char(text, at);
        at += decoded.length;
        const char32_t c = decoded.code;
        // Blanks leave both flags alone, so "mon - fri" is still a range, while a digit closes it,
        // as in "mon - 5 - fri".
        if (c == U' ') continue;
        if (after_day && !range_open && (c == U'-' || c == U'\u2013')) {
            range_open = true;
            continue;
        }
        after_day = false;
        range_open = false;
    }
    return days;
}

Schedule describe_schedule_expression(std::string_view expression, std::optional<std::string_view> tz) {
    const std::string_view trimmed = base::trim_white_space(expression);
    const std::string lower = base::ascii_lower(trimmed);

    if (const auto inside = wrapped(lower, "cron(")) {
        const auto fields = split_white_space(*inside);
        if (fields.size() == 6) {
            // The six fields are minute, hour, day, month, weekday and year. A seconds field of 0
            // goes in front and the first five follow, so "15 10 ? * mon-fri *" becomes "0 15 10 ?
            // * MON-FRI"; the weekday gets back the capitals that lowering took.
            const std::string quartz =
                fmt::format("0 {} {} {} {} {}", fields[0], fields[1], fields[2], fields[3], ascii_upper(fields[4]));
            Schedule schedule = describe_cron_times(quartz, tz);
            // Replaces the rebuilt text with the source's own, which is what the schedule has to
            // keep.
            schedule.cron = std::string(trimmed);
            return schedule;
        }
    } else if (const auto rate = wrapped(lower, "rate(")) {
        Schedule schedule = text_schedule(fmt::format("Every {}", base::trim_white_space(*rate)));
        schedule.cron = std::string(trimmed);
        return schedule;
    }

    // A cron(...) with another field count also arrives here, but its parentheses are no cron
    // characters, so it fails the check.
    const auto fields = split_white_space(trimmed);
    if (looks_like_cron(fields)) {
        if (fields.size() == 5) return describe_cron(trimmed, tz);
        if (fields.size() == 6 || fields.size() == 7) return describe_cron_times(trimmed, tz);
    }

    const std::vector<std::string> times = find_time_tokens(trimmed);
    const std::vector<Weekday> days = find_weekdays(lower);
    // A text with "hour" or "minute" is read as an interval, so in "every 30 minutes from 08:00"
    // the time is not taken as a daily start.
    if (lower.find("hour") == std::string::npos && lower.find("minute") == std::string::npos && !times.empty()) {
        const std::vector<std::uint64_t> day_numbers(days.begin(), days.end());
        Schedule weekly = describe_weekly_times(times, day_numbers, tz);
        if (weekly.at) {
            const bool own_sentence = lower.starts_with("every day") || lower.starts_with("daily") ||
                                      is_ascii_digit(trimmed.front()) || !days.empty();
            // Wording such as "monthly at 06:00" says more than the describer was told, so the
            // text is kept while at stays 06:00.
            if (!own_sentence) weekly.text = std::string(trimmed);
            return weekly;
        }
    }
    return fallback(trimmed, tz);
}

} // namespace quav::core::schedule
