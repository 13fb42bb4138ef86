#include "core/scan/fixed_pattern.hpp"

#include <cstdlib>

namespace quav::core::scan {

const base::Regex& fixed_pattern(const char* pattern) {
    // Never freed: the callers keep a reference in a function-local static.
    return *new base::Regex(base::Regex::must_compile(pattern));
}

} // namespace quav::core::scan
