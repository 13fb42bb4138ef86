// The one failure value of the platform layer: why a request, a child process, a database
// connection, a listener or a converter failed, worded for the user. The layer knows nothing of
// the model or of what a failure means for a command, so it carries the text alone; the program
// decides which of its own errors the text becomes ("could not reach the service: {text}", ...).
#pragma once

#include <expected>
#include <string>

namespace quav::platform {

struct PlatformError {
    // Without a closing full stop where callers end the sentence.
    std::string message;

    [[nodiscard]] const std::string& text() const { return message; }

    friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

template <class T>
using PlatformResult = std::expected<T, PlatformError>;

// For `TRY_MAP` where a platform failure becomes a command's reply as it stands.
[[nodiscard]] inline std::string platform_error_text(const PlatformError& error) { return error.message; }

} // namespace quav::platform
