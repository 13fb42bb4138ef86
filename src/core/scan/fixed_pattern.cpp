#include "core/scan/fixed_pattern.hpp"

#include <cstdlib>

namespace quav::core::scan {

const base::Regex& fixed_pattern(const char* pattern) {
    auto regex = base::Regex::compile(pattern);
    if (!regex) std::abort();
    // Never freed: the callers keep a reference in a function-local static.
    return *new base::Regex(std::move(*regex));
}

} // namespace quav::core::scan
