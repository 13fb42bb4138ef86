// Reads the Power BI workspaces a user chose into one document in the shape of the admin
// scanner's result: through the scanner when it is allowed and answers, otherwise rebuilt from
// the ordinary workspace listings; then, when asked, each semantic model's refresh schedule and
// the recent refreshes of models and dataflows, eight requests at a time.
#pragma once

#include "app/connectors/powerbi/powerbi_client.hpp"
#include "core/powerbi/scan_mapping.hpp"

#include <chrono>
#include <functional>
#include <string>

namespace quav::app::connectors::powerbi {

struct ScanHooks {
    std::function<void(const std::string&)> progress;
    // Waits between scanner status reads; tests pass one that returns at once.
    std::function<void(std::chrono::seconds)> wait;
};

[[nodiscard]] CoreResult<core::powerbi::PbiScan>
scan_powerbi(const core::powerbi::Auth& auth, const core::powerbi::ScanOptions& options, const ScanHooks& hooks);

// The waits and reads of one scanner batch.
inline constexpr std::size_t kScanBatch = 100;
inline constexpr int kMostPolls = 92;
// Refresh requests run this many at a time, and at most this many per scan.
inline constexpr std::size_t kRefreshesAtOnce = 8;
inline constexpr std::size_t kMostRefreshJobs = 1200;

} // namespace quav::app::connectors::powerbi
