// The results of the JSON layer: a value, or the base layer's error with the reader's message
// and where reading stopped when the input was text.
#pragma once

#include "base/error.hpp"
#include "base/try.hpp"

#include <expected>

namespace quav::base::json {

template <class T>
using Result = std::expected<T, Error>;

} // namespace quav::base::json
