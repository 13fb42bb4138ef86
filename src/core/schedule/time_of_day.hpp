// Times of day as schedules hold them ("HH:MM", 24-hour, zero-padded, so byte order is time
// order), read from what schedulers and people write, and UTC offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quav::core::schedule {

// "{:02}:{:02}"; a value of 100 or more is written in full.
[[nodiscard]] std::string format_hh_mm(std::uint32_t hour, std::uint32_t minute);

// "8:30", " 08.30 ", "0830", "08:30:15" -> "08:30". A 12-hour clock suffix counts: "7:30pm"
// and "7:30 PM" are 19:30, "12:15am" is 00:15, "7pm" is 19:00. None for anything else or a time
// past 23:59.
[[nodiscard]] std::optional<std::string> normalize_time(std::string_view text);

// "+05:30" -> 19800, "-0800" -> -28800, "+05" -> 18000; the first character is the sign. None
// for fewer than two digits, an empty text, or a first character of more than one byte.
[[nodiscard]] std::optional<std::int64_t> parse_utc_offset(std::string_view text);

} // namespace quav::core::schedule
