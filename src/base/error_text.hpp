// The text a user is shown for an operating-system failure, for `TRY_MAP` at the edge where a
// base routine's error code becomes a message.
#pragma once

#include <string>
#include <system_error>

namespace quav::base {

[[nodiscard]] inline std::string error_text(const std::error_code& code) { return code.message(); }

} // namespace quav::base
