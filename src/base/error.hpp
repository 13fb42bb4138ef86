// The one failure value of the base layer: a reader's or decoder's message, and where reading
// stopped when the input was text (the JSON reader's position). Values read from an already
// parsed JSON value, a Base64 text or a regular expression carry no position.
#pragma once

#include <cstddef>
#include <string>

namespace quav::base {

struct Error {
    std::string message;
    std::size_t line = 0; // 1-based; 0 when the input was not text
    std::size_t column = 0;

    // "missing field `id` at line 3 column 5", or the bare message without a position.
    [[nodiscard]] std::string text() const;

    friend bool operator==(const Error&, const Error&) = default;
};

} // namespace quav::base
