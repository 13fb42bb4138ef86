// The text a user is shown for an operating-system failure or a base routine's refusal, for
// `TRY_MAP` at the edge where a base routine's error becomes a message.
#pragma once

#include "base/error.hpp"

#include <string>
#include <system_error>

namespace quav::base {

[[nodiscard]] inline std::string error_text(const std::error_code& code) { return code.message(); }
[[nodiscard]] inline std::string error_text(const Error& error) { return error.text(); }

} // namespace quav::base
