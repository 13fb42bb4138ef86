// The one error value of the JSON layer: a reader's message, and where reading stopped when
// the input was text. Values read from an already parsed Value carry no position.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace quav::core::json {

struct Error {
    std::string message;
    std::size_t line = 0; // 1-based; 0 when the input was not text
    std::size_t column = 0;

    // "missing field `id` at line 3 column 5", or the bare message without a position.
    [[nodiscard]] std::string text() const;
};

template <class T>
using Result = std::expected<T, Error>;

// Propagates the error of an expression returning Result<...>; yields its value otherwise.
#define QUAV_TRY(expr)                                                                             \
    ({                                                                                             \
        auto&& quav_try_result_ = (expr);                                                          \
        if (!quav_try_result_) return std::unexpected(std::move(quav_try_result_).error());        \
        std::move(quav_try_result_).value();                                                       \
    })

#define QUAV_TRY_VOID(expr)                                                                        \
    do {                                                                                           \
        auto&& quav_try_result_ = (expr);                                                          \
        if (!quav_try_result_) return std::unexpected(std::move(quav_try_result_).error());        \
    } while (false)

} // namespace quav::core::json
