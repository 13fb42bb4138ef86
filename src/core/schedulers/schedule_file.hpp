// The schedule-file source: one exported file read instead of a live scheduler. Its format is
// told from the content alone: Control-M XML, AutoSys JIL, Control-M JSON, or a job list written
// as JSON or as a table.
#pragma once

#include "core/model/core_error.hpp"
#include "core/schedulers/scheduler_model.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schedulers {

struct SchedulerRead {
    SchedulerImport import;
    std::vector<std::string> warnings;
};

// Larger files are refused before they are read.
inline constexpr std::uint64_t kMaxScheduleFileBytes = std::uint64_t{100} << 20;

// `name` becomes the system and fills "no jobs found in {}"; `tz` is the raw setting.
[[nodiscard]] model::CoreResult<SchedulerRead> parse_schedule_file(std::string_view text, std::string_view name,
                                                                   std::string_view tz);

[[nodiscard]] model::CoreResult<SchedulerRead> read_schedule_file(std::string_view path, std::string_view default_ns,
                                                                  std::string_view tz);

} // namespace quav::core::schedulers
