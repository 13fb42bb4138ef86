// Cron expressions turned into sentences: "Daily at 01:30", "Mon–Fri at 08:00",
// "Every 15 minutes on Mon–Fri", "Monthly on day 1 at 00:00". What has no sentence of its own,
// and a field no scheduler would accept (minute 75, day 8), falls back to "cron {expression}"
// rather than a sentence naming an impossible time; the expression is always kept in `cron`.
#pragma once

#include "core/schedule/schedule.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quav::core::schedule {

// The Quartz form, seconds first (six or seven fields), as Databricks triggers give it.
// tz is kept exactly as given.
[[nodiscard]] Schedule describe_cron_times(std::string_view expression,
                                           std::optional<std::string_view> tz = std::nullopt);

// The classic five fields (minute hour day-of-month month day-of-week, 0 or 7 = Sunday).
[[nodiscard]] Schedule describe_cron(std::string_view expression, std::optional<std::string_view> tz = std::nullopt);

// The step of a cron field cut at its "/": "*" or a number before it, a number after it.
[[nodiscard]] std::optional<std::uint32_t> parse_cron_step(std::string_view base, std::string_view step);

} // namespace quav::core::schedule
