/*
 * Builds an error value for each kind of failure and renders it in two forms, a message to show
 * and a diagnostic that names the kind.
 */
#include "core/model/core_error.hpp"

#include <fmt/format.h>

namespace quav::core::model {

// The subject is a bare noun such as "element 'x'"; fmt_core_error adds the words "not found".
CoreError CoreError::not_found(std::string subject) { return CoreError{Kind::NotFound, std::move(subject), {}}; }

CoreError CoreError::invalid(std::string message) { return CoreError{Kind::Invalid, std::move(message), {}}; }

// The message is fixed as text now, while the code is kept so that a caller can still test it.
CoreError CoreError::io(std::error_code code) { return CoreError{Kind::Io, code.message(), code}; }

// The code stays at its default of zero, which reads as no error, so only the kind marks this as a
// failure.
CoreError CoreError::io(std::string text) { return CoreError{Kind::Io, std::move(text), {}}; }

CoreError CoreError::json_error(const base::json::Error& error) { return CoreError{Kind::Json, error.text(), {}}; }

std::string fmt_core_error(const CoreError& error) {
    switch (error.kind) {
    case CoreError::Kind::NotFound: return fmt::format("{} not found", error.detail);
    case CoreError::Kind::Invalid: return error.detail;
    case CoreError::Kind::Io: return error.detail;
    case CoreError::Kind::Json: return fmt::format("invalid model file: {}", error.detail);
    }
    // Reached only when kind holds a value outside the enumerators.
    return error.detail;
}

std::string debug_core_error(const CoreError& error) {
    std::string_view kind = "Invalid";
    switch (error.kind) {
    case CoreError::Kind::NotFound: kind = "NotFound"; break;
    case CoreError::Kind::Invalid: kind = "Invalid"; break;
    case CoreError::Kind::Io: kind = "Io"; break;
    case CoreError::Kind::Json: kind = "Json"; break;
    }
    // The {:?} format quotes the detail and escapes quotes and control characters in it.
    return fmt::format("{}({:?})", kind, error.detail);
}

} // namespace quav::core::model
