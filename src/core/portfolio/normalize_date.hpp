// Room core/portfolio, the application portfolio: how the dates, scores, costs and owners that
// people and connectors record in element properties are read.
//
// Dates arrive typed by hand in several forms (a year, a month, a quarter, a day, a timestamp);
// the portfolio compares them as one calendar day each, written YYYY-MM-DD, so that byte order
// is date order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quav::core::portfolio {

// Which day of a period a date that names a whole year, quarter or month stands for.
enum class PeriodDay : std::uint8_t { first, last };

// The day `text` names, as YYYY-MM-DD, or none when it names no date of the years 1900 to 2200.
// Takes "2027", "2027-06", "2027-Q2" (any letter case), "2027-06-03" and a timestamp that begins
// with a day; a slash reads as a hyphen and white space around the text is ignored. A full day
// stands for itself whichever `day` is asked for.
[[nodiscard]] std::optional<std::string> normalize_date(std::string_view text, PeriodDay day);

} // namespace quav::core::portfolio
