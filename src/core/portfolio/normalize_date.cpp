/*
 * Reads a hand-typed date into one calendar day by cutting the trimmed text at its hyphens and
 * reading the pieces from left to right. The year piece is checked first, then the second piece is
 * taken as a quarter or a month, then the third as a day. The first piece that fails ends the
 * reading with no result, and a text that stops early is completed with the first or last day of
 * its period.
 */
#include "core/portfolio/normalize_date.hpp"

#include "base/unicode_text.hpp"
#include "core/portfolio/portfolio_records.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <vector>

namespace quav::core::portfolio {

namespace {

// An unsigned decimal number with an optional leading "+"; leading zeros are fine.
std::optional<std::uint32_t> read_unsigned(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::uint32_t value = 0;
    // A number too large for 32 bits comes back as an error, and stray characters leave `end`
    // short of the text, so "12x" is refused rather than read as 12.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_leap_year(std::uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table; normalize_date checks the range before it
// calls.
std::uint32_t month_length(std::uint32_t year, std::uint32_t month) {
    constexpr std::uint32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    return kLengths[month - 1];
}

// The first `count` characters of `text` (all of it when shorter).
std::string_view leading_chars(std::string_view text, std::size_t count) {
    // Steps by whole decoded characters, so the cut never falls inside a multi-byte one.
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken)
        at += base::decode_char(text, at).length;
    return text.substr(0, at);
}

// The pieces between hyphens; an empty piece counts, so "2024--05" has three.
std::vector<std::string_view> hyphen_parts(std::string_view text) {
    // The pieces are views into `text`, which must outlive them. There is at least one piece, even
    // for an empty text, so parts[0] can be read without a check.
    std::vector<std::string_view> parts;
    for (;;) {
        const auto dash = text.find('-');
        parts.push_back(text.substr(0, dash));
        if (dash == std::string_view::npos) return parts;
        text.remove_prefix(dash + 1);
    }
}

std::string written(std::uint32_t year, std::uint32_t month, std::uint32_t day) {
    return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

} // namespace

std::optional<std::string> normalize_date(std::string_view text, PeriodDay day) {
    std::string cleaned(base::trim_white_space(text));
    std::ranges::replace(cleaned, '/', '-');
    const std::vector<std::string_view> parts = hyphen_parts(cleaned);

    const auto year = read_unsigned(parts[0]);
    // The range also keeps the year at four digits, which the byte order of written dates depends
    // on.
    if (!year || *year < 1900 || *year > 2200) return std::nullopt;
    const bool last = day == PeriodDay::last;
    if (parts.size() == 1) return last ? written(*year, 12, 31) : written(*year, 1, 1);

    const std::string_view second = parts[1];
    if (!second.empty() && (second.front() == 'Q' || second.front() == 'q')) {
        const auto quarter = read_unsigned(second.substr(1));
        if (!quarter || *quarter < 1 || *quarter > 4) return std::nullopt;
        // For quarter 2 the last month is 6 and the first is 6 - 2 = 4. Pieces after the quarter
        // are not looked at.
        const std::uint32_t last_month = *quarter * 3;
        return last ? written(*year, last_month, month_length(*year, last_month)) : written(*year, last_month - 2, 1);
    }

    const auto month = read_unsigned(second);
    if (!month || *month < 1 || *month > 12) return std::nullopt;
    if (parts.size() == 2) return written(*year, *month, last ? month_length(*year, *month) : 1);
    // Whatever follows the day's two characters (a time, say) is not looked at.
    const auto read_day = read_unsigned(leading_chars(parts[2], 2));
    // A day that could not be read goes in as 0 with the flag false.
    if (!is_valid_day(read_day.has_value(), read_day.value_or(0), static_cast<std::int32_t>(*year), *month))
        return std::nullopt;
    return written(*year, *month, *read_day);
}

} // namespace quav::core::portfolio
