// Schedules seen rather than stated: the date-and-time texts schedulers and lineage events
// give, read into instants, and the start times of recent runs described as a pattern
// ("Usually starts around 06:30 UTC, seen in 3 runs").
#pragma once

#include "core/schedule/schedule.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quav::core::schedule {

// Seconds since 1970-01-01 00:00:00 UTC of "2024-03-10T14:30:00.5+02:00", "2024-03-10 14:30",
// and the like; an unreadable offset counts as UTC. None without a "T" or blank before the
// time, without hour and minute, or when the instant does not fit in 64 bits.
[[nodiscard]] std::optional<std::int64_t> parse_timestamp(std::string_view text);

// None for fewer than three runs.
[[nodiscard]] std::optional<Schedule> describe_observed_schedule(std::span<const std::int64_t> instants);

} // namespace quav::core::schedule
