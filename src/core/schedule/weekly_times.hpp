// Weekdays with start times, as job schedulers list them, turned into one sentence:
// "Mon–Fri at 07:15, 23:00", "Sat and Sun, 6 times from 00:00", "Daily at 08:30".
#pragma once

#include "core/schedule/schedule.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::schedule {

// Unreadable times and days above 6 are dropped; no days means every day. tz is kept trimmed,
// and left out when blank.
[[nodiscard]] Schedule describe_weekly_times(std::span<const std::string> times,
                                             std::span<const std::uint64_t> weekdays,
                                             std::optional<std::string_view> tz = std::nullopt);

} // namespace quav::core::schedule
