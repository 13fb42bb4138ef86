// The failure of a core operation. Four kinds, each with the text a user is shown:
//   NotFound  "{subject} not found"          (subject: "element 'x'", "view 'v'", ...)
//   Invalid   the message itself
//   Io        the operating system's own text
//   Json      "invalid model file: {reader's message with its position}"
// Commands turn a CoreError into its shown text at the command boundary.
#pragma once

#include "base/json/error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <system_error>

namespace quav::core::model {

struct CoreError {
    enum class Kind : std::uint8_t { NotFound, Invalid, Io, Json };

    Kind kind = Kind::Invalid;
    // NotFound: the subject; Invalid: the message; Io: the error's text; Json: the reader's
    // message with its position.
    std::string detail;
    // Io only: the operating system's code, for callers that tell "no such file" apart.
    std::error_code io_code;

    [[nodiscard]] static CoreError not_found(std::string subject);
    [[nodiscard]] static CoreError invalid(std::string message);
    [[nodiscard]] static CoreError io(std::error_code code);
    [[nodiscard]] static CoreError io(std::string text);
    [[nodiscard]] static CoreError json_error(const base::json::Error& error);

    friend bool operator==(const CoreError&, const CoreError&) = default;
};

template <class T>
using CoreResult = std::expected<T, CoreError>;

// The text a user is shown.
[[nodiscard]] std::string fmt_core_error(const CoreError& error);
// The diagnostic form for logs and test failures: the kind with its payload, NotFound("view 'v'").
[[nodiscard]] std::string debug_core_error(const CoreError& error);

} // namespace quav::core::model
