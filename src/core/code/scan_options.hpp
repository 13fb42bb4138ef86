// The options of a local code scan (and of the repository scan, which builds the same record).
#pragma once

#include "base/json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quav::core::code {

struct ScanOptions {
    std::string path;
    std::optional<std::string> name;
    bool skip_tests = false;
    std::uint64_t max_files = 5000;
};

// Read by position in this order when the pages send the array form.
const base::json::RecordDesc& json_record(const ScanOptions*);

} // namespace quav::core::code
