#include "core/connectors/connector_error.hpp"

namespace quav::core::connectors {

std::string fmt_connector_error(const ConnectorError& error) {
    switch (error.kind) {
    case ConnectorErrorKind::sql_server: return "SQL Server: " + error.text;
    case ConnectorErrorKind::io:
        // A file the user named reads better with its path than as an unreachable server.
        if (!error.path.empty()) return "could not read " + error.path + ": " + error.text;
        return "could not reach the server: " + error.text;
    case ConnectorErrorKind::http: return "could not reach the service: " + error.text;
    case ConnectorErrorKind::api: return error.text;
    case ConnectorErrorKind::sign_in: return "sign-in failed: " + error.text;
    case ConnectorErrorKind::input: return error.text;
    case ConnectorErrorKind::json: return "unexpected response: " + error.text;
    }
    return error.text;
}

} // namespace quav::core::connectors
