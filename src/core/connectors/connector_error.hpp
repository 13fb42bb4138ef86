// The error value in which a connector run fails (the repository commands among them) and the
// text the pages show for each kind. Errors of the SQL Server client, of the system's input and
// output, of the HTTP client and of a JSON reader are passed on with their own messages; the
// other kinds carry a message the connector wrote.
#pragma once

#include <cstdint>
#include <string>

namespace quav::core::connectors {

enum class ConnectorErrorKind : std::uint8_t { sql_server, io, http, api, sign_in, input, json };

struct ConnectorError {
    ConnectorErrorKind kind = ConnectorErrorKind::input;
    std::string text;
    // The local file or folder an `io` error is about; empty for a server that cannot be reached.
    std::string path;

    [[nodiscard]] static ConnectorError sql_server(std::string text) {
        return {ConnectorErrorKind::sql_server, std::move(text), {}};
    }
    // A database server that refused or dropped the connection: the system's reason.
    [[nodiscard]] static ConnectorError io(std::string reason) {
        return {ConnectorErrorKind::io, std::move(reason), {}};
    }
    // A local file or folder that could not be used: its path and the system's reason.
    [[nodiscard]] static ConnectorError io(std::string path, std::string reason) {
        return {ConnectorErrorKind::io, std::move(reason), std::move(path)};
    }
    // The HTTP client could not be built, send the request or read the answer.
    [[nodiscard]] static ConnectorError http(std::string text) {
        return {ConnectorErrorKind::http, std::move(text), {}};
    }
    // The service answered with an error (its status and message).
    [[nodiscard]] static ConnectorError api(std::string text) { return {ConnectorErrorKind::api, std::move(text), {}}; }
    [[nodiscard]] static ConnectorError sign_in(std::string text) {
        return {ConnectorErrorKind::sign_in, std::move(text), {}};
    }
    // The user's input, settings, file or pasted text cannot be used.
    [[nodiscard]] static ConnectorError input(std::string text) {
        return {ConnectorErrorKind::input, std::move(text), {}};
    }
    // An answer that is not what was asked for: the reader's message or the start of the answer.
    [[nodiscard]] static ConnectorError json(std::string text) {
        return {ConnectorErrorKind::json, std::move(text), {}};
    }

    friend bool operator==(const ConnectorError&, const ConnectorError&) = default;
};

// "SQL Server: …", "could not reach the server: …" (or "could not read {path}: …" for a local
// file), "could not reach the service: …", "sign-in failed: …", "unexpected response: …", or the
// message alone.
[[nodiscard]] std::string fmt_connector_error(const ConnectorError& error);

} // namespace quav::core::connectors
