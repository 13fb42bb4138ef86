#include "base/error.hpp"

#include <fmt/format.h>

namespace quav::base {

std::string Error::text() const {
    if (line == 0) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

} // namespace quav::base
