// What the Fabric scheduler source keeps of a job's instances: when each of the latest ran and
// how it ended.
#pragma once

#include "base/json/value.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quav::core::powerbi {

enum class RunOutcome : std::uint8_t { failed, succeeded, other };

struct RunEntry {
    std::optional<std::int64_t> start; // seconds since 1970, UTC
    std::optional<std::int64_t> end;
    RunOutcome outcome = RunOutcome::other;

    friend bool operator==(const RunEntry&, const RunEntry&) = default;
};

// The first 20 job instances with their times and outcome.
[[nodiscard]] std::vector<RunEntry> fabric_job_runs(const base::json::Value& instances);

} // namespace quav::core::powerbi
