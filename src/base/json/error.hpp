// The one error value of the JSON layer: a reader's message, and where reading stopped when
// the input was text. Values read from an already parsed Value carry no position.
#pragma once

#include "base/try.hpp"

#include <cstddef>
#include <expected>
#include <string>

namespace quav::base::json {

struct Error {
    std::string message;
    std::size_t line = 0; // 1-based; 0 when the input was not text
    std::size_t column = 0;

    // "missing field `id` at line 3 column 5", or the bare message without a position.
    [[nodiscard]] std::string text() const;

    friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

} // namespace quav::base::json
