// SQL Server Agent schedules, as the msdb catalogue stores them (frequency type and interval,
// sub-day type and interval, start time as HHMMSS), turned into one sentence.
#pragma once

#include "core/schedule/schedule.hpp"

#include <cstdint>

namespace quav::core::schedule {

// "Daily at 02:00", "Mon–Fri at 06:30", "Monthly, every 30 seconds from 05:00", "On a schedule".
// `at` is set only when the job starts once on its days; never fails.
[[nodiscard]] Schedule describe_sql_agent_schedule(std::int64_t freq_type, std::int64_t freq_interval,
                                                   std::int64_t freq_subday_type, std::int64_t freq_subday_interval,
                                                   std::int64_t active_start_time);

} // namespace quav::core::schedule
