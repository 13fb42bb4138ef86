/*
 * Reads a written time of day into "HH:MM" and a UTC offset into seconds. normalize_time first
 * splits off a 12-hour suffix, then reads hour and minute as written, then moves them to the
 * 24-hour clock, and checks the range last. The suffix travels along the whole way, because it
 * decides both whether a bare hour is allowed and how the hour is converted.
 */
#include "core/schedule/time_of_day.hpp"

#include "base/unicode_text.hpp"
#include "core/schedule/schedule_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quav::core::schedule {
namespace {

enum class Meridiem : std::uint8_t { none, am, pm };

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

struct SplitClock {
    std::string_view time;
    Meridiem meridiem = Meridiem::none;
};

// "7:30pm" must not read as 07:30: a job meant for the evening would show in the morning. The
// first word after the digits says whether a 12-hour clock is meant; any other word is left to
// the 24-hour reading, which ignores what follows the minutes.
SplitClock split_meridiem(std::string_view text) {
    // Only the first word is looked at: "8:30pm UTC" finds "pm utc" and matches, while "8:30 UTC
    // pm" would find "utc" and stay a 24-hour time.
    const auto letter = std::ranges::find_if(text, is_ascii_letter);
    if (letter == text.end()) return {text};
    const auto at = static_cast<std::size_t>(letter - text.begin());
    const std::string word = base::ascii_lower(text.substr(at));
    static constexpr std::array<std::pair<std::string_view, Meridiem>, 4> kWords{{
        {"a.m.", Meridiem::am},
        {"p.m.", Meridiem::pm},
        {"am", Meridiem::am},
        {"pm", Meridiem::pm},
    }};
    for (const auto& [spelling, meridiem] : kWords) {
        if (!word.starts_with(spelling)) continue;
        // The suffix must end where the word does, so "8:30 amber" is not taken for "am".
        if (word.size() > spelling.size() && is_ascii_letter(word[spelling.size()])) continue;
        const auto time = base::trim_white_space(text.substr(0, at));
        // "pm" with no time before it is passed on whole, and read_24_hour then finds no time in
        // it.
        if (time.empty()) return {text};
        return {time, meridiem};
    }
    return {text};
}

struct Clock {
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
};

std::optional<Clock> read_24_hour(std::string_view text, Meridiem meridiem) {
    // A copy, so that "08.30" can become "08:30" and one cut serves both spellings.
    std::string dotted(text);
    std::ranges::replace(dotted, '.', ':');
    const std::string_view time = dotted;
    if (const auto cut = cut_at_first(time, ':')) {
        const auto hour = read_number(cut->before);
        if (!hour || cut->after.empty()) return std::nullopt;
        // Two characters at most, so the seconds of "08:30:15" are left out; "8:5" has one and
        // gives minute 5.
        const auto minute = read_number(cut->after.substr(0, 2));
        if (!minute) return std::nullopt;
        return Clock{*hour, *minute};
    }
    // Without a separator four digits are needed: "0830" is 08:30, but "830" gives none.
    if (time.size() == 4 && std::ranges::all_of(time, is_ascii_digit)) {
        return Clock{static_cast<std::uint32_t>((time[0] - '0') * 10 + (time[1] - '0')),
                     static_cast<std::uint32_t>((time[2] - '0') * 10 + (time[3] - '0'))};
    }
    // "7pm": an hour alone only when the clock word says which half of the day it is.
    if (meridiem != Meridiem::none && !time.empty() && time.size() <= 2 && std::ranges::all_of(time, is_ascii_digit)) {
        return Clock{*read_number(time), 0};
    }
    return std::nullopt;
}

// Twelve comes first on a 12-hour clock: 12:15 am is 00:15 and 12:15 pm stays 12:15, while 7 pm is
// 7 + 12 = 19. Hours 0 and 13 do not exist there and give none.
std::optional<Clock> to_24_hour(Clock clock, Meridiem meridiem) {
    if (meridiem == Meridiem::none) return clock;
    if (clock.hour < 1 || clock.hour > 12) return std::nullopt;
    if (meridiem == Meridiem::am) return Clock{clock.hour == 12 ? 0 : clock.hour, clock.minute};
    return Clock{clock.hour == 12 ? 12 : clock.hour + 12, clock.minute};
}

} // namespace

std::string format_hh_mm(std::uint32_t hour, std::uint32_t minute) {
    return fmt::format("{:02}:{:02}", hour, minute);
}

std::optional<std::string> normalize_time(std::string_view text) {
    const auto [time, meridiem] = split_meridiem(base::trim_white_space(text));
    auto clock = read_24_hour(time, meridiem);
    if (!clock) return std::nullopt;
    clock = to_24_hour(*clock, meridiem);
    // The readers above let through values such as 24:00 or 8:60; this is where they are turned
    // down.
    if (!clock || clock->hour > 23 || clock->minute > 59) return std::nullopt;
    return format_hh_mm(clock->hour, clock->minute);
}

std::optional<std::int64_t> parse_utc_offset(std::string_view text) {
    // A first character of several bytes, such as the minus sign U+2212, would otherwise count as
    // positive, since only "-" makes an offset negative.
    if (text.empty() || static_cast<unsigned char>(text.front()) >= 0x80) return std::nullopt;
    const bool negative = text.front() == '-';
    std::array<int, 4> digits{};
    std::size_t count = 0;
    for (char c : text.substr(1)) {
        if (!is_ascii_digit(c)) continue;
        // Digits past the fourth are counted but not stored, so "+05:30:99" still gives 5 * 3600 +
        // 30 * 60 = 19800.
        if (count < digits.size()) digits[count] = c - '0';
        ++count;
    }
    if (count < 2) return std::nullopt;
    const std::int64_t hours = digits[0] * 10 + digits[1];
    // Minutes need both their digits; with three in all, as in "+053", the third is ignored and
    // the offset is 5 hours.
    const std::int64_t minutes = count >= 4 ? digits[2] * 10 + digits[3] : 0;
    const std::int64_t seconds = hours * 3600 + minutes * 60;
    return negative ? -seconds : seconds;
}

} // namespace quav::core::schedule
