// Passing a failure up: `TRY(expression)` evaluates a `std::expected`, returns its error from
// the enclosing function when it holds one, and otherwise yields its value (nothing for
// `std::expected<void, E>`). The error is returned as it stands, so it must convert to the
// enclosing function's error type; where the text changes on the way up (a core failure turned
// into the message a command answers), `TRY_MAP(expression, convert)` passes it through
// `convert` first.
//
// A GNU statement expression, which g++ and clang both accept: standard C++ has no expression
// that can return from its function, and spelling the early return out at every call made up
// most of the lines of the callers.
#pragma once

#include <expected>
#include <utility>

#define TRY(...)                                                                                   \
    ({                                                                                             \
        auto&& quav_try_result_ = (__VA_ARGS__);                                                   \
        if (!quav_try_result_) return std::unexpected(std::move(quav_try_result_).error());        \
        std::move(quav_try_result_).value();                                                       \
    })

#define TRY_MAP(expression, convert)                                                               \
    ({                                                                                             \
        auto&& quav_try_result_ = (expression);                                                    \
        if (!quav_try_result_) return std::unexpected(convert(std::move(quav_try_result_).error())); \
        std::move(quav_try_result_).value();                                                       \
    })
