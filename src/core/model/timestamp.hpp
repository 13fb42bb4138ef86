// Moments as the model stores them: the current UTC time as "2026-03-01T09:05:07Z", and the
// one comparable form into which date-times read from other systems are brought before usage
// statistics compare them ("2024-05-01 12:30:45").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quav::core::model {

// The current time, whole seconds, UTC. A clock before 1970 counts as 1970-01-01T00:00:00Z.
[[nodiscard]] std::string now_timestamp();

// The same form for a number of seconds since 1970-01-01T00:00:00 UTC.
[[nodiscard]] std::string timestamp_from_seconds(std::uint64_t seconds);

// The seconds since 1970 of a text in exactly that form ("2026-03-01T09:05:07Z", years 1970 to
// 9999), as a recovery record holds it; none for any other text, a month 13 or a 30 February
// included.
[[nodiscard]] std::optional<std::uint64_t> seconds_from_timestamp(std::string_view text);

// Trimmed; a text that starts with a date ("YYYY-MM-DD...") is cut to its first 19 characters
// with every "T" turned into a blank, and a bare date gets " 00:00:00". Other texts stay as
// they are once trimmed.
[[nodiscard]] std::string normalize_timestamp(std::string_view text);

} // namespace quav::core::model
