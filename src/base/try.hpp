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
//
// Both refuse a named, non-const result at compile time: its value would be moved out from under
// the name, and a later read of it would find an empty string or a null pointer with nothing at
// the call to say so. Pass `std::move(result)` to mean it, or read the value by hand.
#pragma once

#include <expected>
#include <type_traits>
#include <utility>

namespace quav::base::detail {

template <typename T>
inline constexpr bool try_would_move_a_name =
    std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;

}  // namespace quav::base::detail

#define TRY(...)                                                                                   \
    ({                                                                                             \
        auto&& quav_try_result_ = (__VA_ARGS__);                                                   \
        static_assert(!::quav::base::detail::try_would_move_a_name<decltype(quav_try_result_)>,       \
                      "TRY would move the value out of a named result: pass std::move(it)");      \
        if (!quav_try_result_) return std::unexpected(std::move(quav_try_result_).error());        \
        std::move(quav_try_result_).value();                                                       \
    })

#define TRY_MAP(expression, convert)                                                               \
    ({                                                                                             \
        auto&& quav_try_result_ = (expression);                                                    \
        static_assert(!::quav::base::detail::try_would_move_a_name<decltype(quav_try_result_)>,       \
                      "TRY would move the value out of a named result: pass std::move(it)");      \
        if (!quav_try_result_) return std::unexpected(convert(std::move(quav_try_result_).error())); \
        std::move(quav_try_result_).value();                                                       \
    })
