/*
 * Reads date-and-time texts into seconds since 1970 and sums up a list of such instants as one
 * sentence. Parsing cuts the text at the first "T" or blank, reads date, clock and offset apart,
 * and joins them through overflow-checked arithmetic. Describing places the start minutes on a
 * circle, takes their mean and the average distance from it, and weighs that against the runs per
 * day to pick a sentence. The two halves share no state, and the runs may come in any order.
 */
#include "core/schedule/observed_schedule.hpp"

#include "base/unicode_text.hpp"
#include "core/schedule/time_of_day.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quav::core::schedule {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kMinutesPerDay = 1440;
constexpr std::int64_t kSecondsPerDay = 86400;

// An optional "+" and digits, as a signed 64-bit value.
std::optional<std::int64_t> read_whole(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Empty pieces are kept, so "-0001-01-01" yields an empty first piece that read_whole rejects as a
// year. The views point into the caller's text.
std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Checked arithmetic: a year of nineteen digits must give no instant, not a wrapped one.
struct Checked {
    std::int64_t value = 0;
    bool overflow = false;

    Checked operator+(std::int64_t other) const {
        Checked result{0, overflow};
        // The flag is sticky: once a step has overflowed, later steps carry it on and the value no
        // longer means anything.
        result.overflow = result.overflow || __builtin_add_overflow(value, other, &result.value);
        return result;
    }
    Checked operator-(std::int64_t other) const {
        Checked result{0, overflow};
        result.overflow = result.overflow || __builtin_sub_overflow(value, other, &result.value);
        return result;
    }
    Checked operator*(std::int64_t other) const {
        Checked result{0, overflow};
        result.overflow = result.overflow || __builtin_mul_overflow(value, other, &result.value);
        return result;
    }
    Checked operator+(Checked other) const { return other.overflow ? other : *this + other.value; }
    Checked operator-(Checked other) const { return other.overflow ? other : *this - other.value; }
};

// Days since 1970-01-01 of a proleptic Gregorian date; months and days out of range carry on.
Checked days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    const Checked y = month < 3 ? Checked{year} - 1 : Checked{year};
    if (y.overflow) return y;
    const std::int64_t era = (y.value >= 0 ? y.value : y.value - 399) / 400;
    const std::int64_t yoe = y.value - era * 400;
    // (month + 9) mod 12 truncates toward zero, as the rule says; a huge month overflows first.
    const Checked shifted = Checked{month} + 9;
    if (shifted.overflow) return shifted;
    // Days before the month, counted from March: April gives (153 * 1 + 2) / 5 = 31, and month 13
    // gives index 10 and 306 days, the January that ends the March-based year.
    const Checked doy = (Checked{153} * (shifted.value % 12) + 2);
    const Checked day_of_year = Checked{doy.value / 5} + day - 1;
    const Checked doe = Checked{yoe * 365 + yoe / 4 - yoe / 100} + day_of_year;
    // For 1970-01-01 era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return Checked{era} * 146097 + doe - 719468;
}

} // namespace

std::optional<std::int64_t> parse_timestamp(std::string_view text) {
    const std::string_view trimmed = base::trim_white_space(text);
    const auto separator = trimmed.find_first_of("T ");
    if (separator == std::string_view::npos) return std::nullopt;
    const auto date = pieces(trimmed.substr(0, separator), '-');
    if (date.size() < 3) return std::nullopt;
    const auto year = read_whole(date[0]);
    const auto month = read_whole(date[1]);
    const auto day = read_whole(date[2]);
    if (!year || !month || !day) return std::nullopt;

    std::string_view rest = trimmed.substr(separator + 1);
    std::string_view time = rest;
    std::optional<std::string_view> offset_text;
    // The sign is sought after the separator, so the dashes of the date are not taken for an
    // offset.
    if (const auto sign = rest.find_first_of("+-"); sign != std::string_view::npos) {
        offset_text = rest.substr(sign);
        time = rest.substr(0, sign);
    }
    while (time.ends_with('Z')) time.remove_suffix(1);
    time = time.substr(0, time.find('.'));
    const auto clock = pieces(time, ':');
    if (clock.size() < 2) return std::nullopt;
    const auto hour = read_whole(clock[0]);
    const auto minute = read_whole(clock[1]);
    if (!hour || !minute) return std::nullopt;
    const std::int64_t second = clock.size() >= 3 ? read_whole(clock[2]).value_or(0) : 0;
    std::int64_t offset = 0;
    if (offset_text) offset = parse_utc_offset(*offset_text).value_or(0);

    // Local time is ahead of UTC by the offset, hence the subtraction: 16:30 at +02:00 becomes
    // 14:30. Hours and minutes are not range-checked; 25:00 runs into the next day.
    const Checked instant = days_from_civil(*year, *month, *day) * kSecondsPerDay + Checked{*hour} * 3600 +
                            Checked{*minute} * 60 + second - offset;
    if (instant.overflow) return std::nullopt;
    return instant.value;
}

std::optional<Schedule> describe_observed_schedule(std::span<const std::int64_t> instants) {
    if (instants.size() < 3) return std::nullopt;
    const double count = static_cast<double>(instants.size());
    std::vector<double> minutes;
    minutes.reserve(instants.size());
    for (std::int64_t instant : instants) {
        // % keeps the sign of its left side, so the day length is added to lift instants before
        // 1970: -79200 becomes 7200, minute 120.
        const std::int64_t second_of_day = ((instant % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
        minutes.push_back(static_cast<double>(second_of_day / 60));
    }
    double sines = 0;
    double cosines = 0;
    for (double minute : minutes) {
        // On a circle 23:50 and 00:10 average to midnight, where a plain mean would give noon.
        const double angle = minute / kMinutesPerDay * kTwoPi;
        sines += std::sin(angle);
        cosines += std::cos(angle);
    }
    double mean = std::fmod(std::atan2(sines, cosines) / kTwoPi * kMinutesPerDay, kMinutesPerDay);
    if (mean < 0) mean += kMinutesPerDay;
    double spread = 0;
    for (double minute : minutes) {
        const double distance = std::fmod(std::abs(minute - mean), kMinutesPerDay);
        spread += std::min(distance, kMinutesPerDay - distance);
    }
    const double deviation = spread / count;
    const auto [smallest, largest] = std::ranges::minmax(instants);
    // In floating point: the difference of two far-apart instants does not fit in 64 bits.
    const double span =
        std::max((static_cast<double>(largest) - static_cast<double>(smallest)) / kSecondsPerDay, 1.0 / 24);
    // Gaps are counted, not runs, and the span is at least an hour, which avoids a division by
    // zero: three equal instants give 2 / (1/24) = 48 a day.
    const double rate = (count - 1) / span;

    Schedule schedule;
    // A small deviation alone does not make a usual time: runs at 00:00, 00:20 and 00:40 lie close
    // together but come at 48 a day.
    if (deviation <= 45 && rate <= 1.5) {
        const double rounded = std::clamp(std::round(mean), 0.0, 4294967295.0);
        // A mean of 1439.67 rounds to 1440, and the remainder turns it into 00:00 instead of
        // 24:00.
        const auto minute = static_cast<std::uint32_t>(static_cast<std::uint64_t>(rounded) % 1440);
        const std::string at = format_hh_mm(minute / 60, minute % 60);
        schedule.text = fmt::format("Usually starts around {} UTC, seen in {} runs", at, instants.size());
        schedule.at = at;
        schedule.tz = "UTC";
        return schedule;
    }
    // A rate of exactly 1.5 arrives here when the deviation is above 45 minutes, and rounds to 2.
    if (rate >= 1.5) {
        schedule.text = fmt::format("About {} times a day, seen in {} runs",
                                    static_cast<std::int64_t>(std::round(rate)), instants.size());
        return schedule;
    }
    schedule.text = fmt::format("At varying times, seen in {} runs", instants.size());
    return schedule;
}

} // namespace quav::core::schedule
