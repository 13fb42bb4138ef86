/*
 * Builds some of the `CoreError` values and words any of them in two forms. The user's text
 * depends on the kind and, for some kinds, on whether `path` or `service` is set; the diagnostic
 * form uses only the kind and `detail`. A new kind needs a case in both switches, or it shows as
 * its bare detail in one and as "Invalid" in the other.
 */
#include "base/core_error.hpp"

#include <fmt/format.h>

namespace quav::base {

CoreError CoreError::not_found(std::string subject) { return of(Kind::NotFound, std::move(subject)); }

CoreError CoreError::invalid(std::string message) { return of(Kind::Invalid, std::move(message)); }

// Keeps the code beside its message, so callers can compare `io_code` instead of text that may
// vary by platform.
CoreError CoreError::io(std::error_code code) {
    CoreError error = of(Kind::Io, code.message());
    error.io_code = code;
    return error;
}

// `io_code` stays empty here, so this error differs under `==` from one built from a code with the
// same text.
CoreError CoreError::io(std::string text) { return of(Kind::Io, std::move(text)); }

CoreError CoreError::json_error(const Error& error) { return of(Kind::Json, error.text()); }

std::string fmt_core_error(const CoreError& error) {
    switch (error.kind) {
    case CoreError::Kind::NotFound: return fmt::format("{} not found", error.detail);
    case CoreError::Kind::Invalid: return error.detail;
    case CoreError::Kind::Io: return error.detail;
    case CoreError::Kind::Json: return fmt::format("invalid model file: {}", error.detail);
    case CoreError::Kind::SqlServer: return "SQL Server: " + error.detail;
    case CoreError::Kind::Unreachable:
        // A file the user named reads better with its path than as an unreachable server.
        if (!error.path.empty()) return "could not read " + error.path + ": " + error.detail;
        return "could not reach the server: " + error.detail;
    case CoreError::Kind::Http:
        if (!error.service.empty()) return fmt::format("could not reach {}: {}", error.service, error.detail);
        return "could not reach the service: " + error.detail;
    case CoreError::Kind::Api:
        // The status is shown only with a service: "Databricks", 403 and "no access" give
        // "Databricks returned 403: no access". Without one, the detail must say everything.
        if (!error.service.empty()) return fmt::format("{} returned {}: {}", error.service, error.status, error.detail);
        return error.detail;
    case CoreError::Kind::SignIn: return "sign-in failed: " + error.detail;
    case CoreError::Kind::Input: return error.detail;
    case CoreError::Kind::Response: return "unexpected response: " + error.detail;
    case CoreError::Kind::Sql: return "SQL failed: " + error.detail;
    case CoreError::Kind::Csv: return "could not read CSV: " + error.detail;
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    return error.detail;
}

std::string CoreError::text() const { return fmt_core_error(*this); }

std::string debug_core_error(const CoreError& error) {
    std::string_view kind = "Invalid";
    switch (error.kind) {
    case CoreError::Kind::NotFound: kind = "NotFound"; break;
    case CoreError::Kind::Invalid: kind = "Invalid"; break;
    case CoreError::Kind::Io: kind = "Io"; break;
    case CoreError::Kind::Json: kind = "Json"; break;
    case CoreError::Kind::SqlServer: kind = "SqlServer"; break;
    case CoreError::Kind::Unreachable: kind = "Unreachable"; break;
    case CoreError::Kind::Http: kind = "Http"; break;
    case CoreError::Kind::Api: kind = "Api"; break;
    case CoreError::Kind::SignIn: kind = "SignIn"; break;
    case CoreError::Kind::Input: kind = "Input"; break;
    case CoreError::Kind::Response: kind = "Response"; break;
    case CoreError::Kind::Sql: kind = "Sql"; break;
    case CoreError::Kind::Csv: kind = "Csv"; break;
    }
    // `{:?}` quotes the detail and escapes quotes and line breaks in it, so it stays on one line.
    return fmt::format("{}({:?})", kind, error.detail);
}

} // namespace quav::base
