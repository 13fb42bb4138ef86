// Reading JSON text into the generic value.
#pragma once

#include "base/json/error.hpp"
#include "base/json/value.hpp"

#include <string_view>

namespace quav::base::json {

// Arrays and objects may nest 127 levels; the 128th is refused with "recursion limit exceeded".
inline constexpr std::size_t kMaxDepth = 128;

// Parses exactly one JSON value (white space around it allowed). A key given twice in one
// object keeps its later value. Errors carry the line and column where reading stopped.
[[nodiscard]] Result<Value> parse(std::string_view text);

class Source;
// Reads the next whole value of any source into the generic value, by the same rules.
[[nodiscard]] Result<Value> read_value(Source& source);

struct Scalar;
// The generic value of one scalar a source read; readers that build values of their own (with
// limits or a buffer of their own) end in the same place.
[[nodiscard]] Value scalar_value(Scalar scalar);

} // namespace quav::base::json
