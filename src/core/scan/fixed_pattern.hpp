// The scanners' patterns are constants compiled once per process and then shared read-only.
#pragma once

#include "base/regex.hpp"

namespace quav::core::scan {

// Compiles `pattern` for the life of the process; a constant that does not compile is a
// programming error and stops the program.
[[nodiscard]] const base::Regex& fixed_pattern(const char* pattern);

} // namespace quav::core::scan
