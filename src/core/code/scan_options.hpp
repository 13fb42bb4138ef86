// The options of a local code scan (and of the repository scan, which builds the same record).
#pragma once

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

} // namespace quav::core::code
