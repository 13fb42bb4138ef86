#include "core/model/timestamp.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <chrono>

namespace quav::core::model {

namespace {

inline constexpr std::uint64_t kSecondsPerDay = 86400;

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 to a date of the proleptic Gregorian calendar, counted in eras of 400
// years (146,097 days) that begin on a 1st of March, so the leap day falls at an era's end.
CivilDate civil_from_days(std::int64_t days) {
    days += 719468; // from 1970-01-01 to 0000-03-01
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<std::uint64_t>(days - era * 146097);
    const std::uint64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::uint64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::uint64_t month_index = (5 * day_of_year + 2) / 153; // 0 is March
    const auto day = static_cast<unsigned>(day_of_year - (153 * month_index + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(month_index < 10 ? month_index + 3 : month_index - 9);
    const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return CivilDate{year, month, day};
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string timestamp_from_seconds(std::uint64_t seconds) {
    const CivilDate date = civil_from_days(static_cast<std::int64_t>(seconds / kSecondsPerDay));
    const std::uint64_t of_day = seconds % kSecondsPerDay;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", date.year, date.month, date.day, of_day / 3600,
                       of_day / 60 % 60, of_day % 60);
}

std::optional<std::uint64_t> seconds_from_timestamp(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SSZ": digits where the form has them, its marks between.
    constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kForm.size()) return std::nullopt;
    for (std::size_t at = 0; at < kForm.size(); ++at) {
        if (kForm[at] == 'd' ? !is_ascii_digit(text[at]) : text[at] != kForm[at]) return std::nullopt;
    }
    const auto number = [&text](std::size_t from, std::size_t length) {
        std::int64_t value = 0;
        for (std::size_t at = from; at < from + length; ++at) value = value * 10 + (text[at] - '0');
        return value;
    };
    const std::int64_t year = number(0, 4);
    const std::int64_t month = number(5, 2);
    const std::int64_t day = number(8, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    // Days since 1970-01-01 of the date, the inverse of civil_from_days, in years that begin on
    // a 1st of March.
    const std::int64_t march_year = month <= 2 ? year - 1 : year;
    const std::int64_t era = march_year / 400;
    const std::int64_t year_of_era = march_year - era * 400;
    const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const std::int64_t days = era * 146097 + day_of_era - 719468;
    const std::int64_t seconds =
        days * static_cast<std::int64_t>(kSecondsPerDay) + number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2);
    // A day, hour, minute or second past its end (a 30 February, 24:00:00) names another moment
    // than it reads: only a text the moment writes back the same is that moment.
    if (seconds < 0 || timestamp_from_seconds(static_cast<std::uint64_t>(seconds)) != text) return std::nullopt;
    return static_cast<std::uint64_t>(seconds);
}

std::string now_timestamp() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    return timestamp_from_seconds(seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds));
}

std::string normalize_timestamp(std::string_view text) {
    const std::string_view trimmed = base::trim_white_space(text);
    const bool dated = trimmed.size() >= 10 && is_ascii_digit(trimmed[0]) && is_ascii_digit(trimmed[1]) &&
                       is_ascii_digit(trimmed[2]) && is_ascii_digit(trimmed[3]) && trimmed[4] == '-' &&
                       trimmed[7] == '-';
    if (!dated) return std::string(trimmed);
    // The first 19 characters, not bytes: a stray multi-byte character is never cut in half.
    std::size_t end = 0;
    for (int taken = 0; taken < 19 && end < trimmed.size(); ++taken) end += base::decode_char(trimmed, end).length;
    std::string out(trimmed.substr(0, end));
    for (char& c : out) {
        if (c == 'T') c = ' ';
    }
    if (out.size() == 10) out += " 00:00:00";
    return out;
}

} // namespace quav::core::model
