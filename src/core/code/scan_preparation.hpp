// The first half of a folder or repository scan: the folder checked, the scan named, its source
// files collected, cut to the file limit and read as UTF-8 text, with the messages for what was
// left out. What comes back is handed to the scan pipeline.
#pragma once

#include "core/code/code_index.hpp"
#include "core/code/scan_options.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quav::core::code {

struct PreparedScan {
    std::filesystem::path root;
    std::string name;
    std::vector<SourceFile> files;
    // Files left out for size, the file limit or their encoding; they go ahead of the scan's
    // own warnings.
    std::vector<std::string> skipped;
};

using ProgressReport = std::function<void(const std::string&)>;

[[nodiscard]] model::CoreResult<PreparedScan> prepare_code_scan(const ScanOptions& options,
                                                                const ProgressReport& progress);

} // namespace quav::core::code
