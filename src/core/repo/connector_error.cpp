/*
 * Turns a connector error into the text shown for it, with a fixed lead-in chosen by its kind.
 */
#include "core/repo/connector_error.hpp"

namespace quav::core::repo {

std::string ConnectorError::display() const {
    switch (kind) {
    case ConnectorErrorKind::io: return "could not read " + text;
    case ConnectorErrorKind::service: return "could not reach the service: " + text;
    case ConnectorErrorKind::sign_in: return "sign-in failed: " + text;
    case ConnectorErrorKind::message: return text;
    case ConnectorErrorKind::sql_server: return "SQL Server: " + text;
    case ConnectorErrorKind::unexpected: return "unexpected response: " + text;
    }
    // Reached only by a value outside the enumeration, since each named kind returns above.
    return text;
}

} // namespace quav::core::repo
