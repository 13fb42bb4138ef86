// The readers' patterns are fixed texts: each is compiled once per process, at its first use,
// and shared read-only by every later call (the engine allows matching from several threads).
// Compiling every pattern on every call cost more than reading a small file.
#pragma once

#include "base/regex.hpp"

#include <string_view>

namespace quav::core::schema {

// A pattern of ours that does not compile is a programmer's error: it stops the program at once
// with the engine's message, in the first test that reaches it.
[[nodiscard]] base::Regex compile_fixed(std::string_view pattern);

} // namespace quav::core::schema
