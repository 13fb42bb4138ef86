// The error value of the connectors (the repository commands among them) and the text the
// pages see for each kind.
#pragma once

#include <cstdint>
#include <string>

namespace quav::core::repo {

enum class ConnectorErrorKind : std::uint8_t { io, service, sign_in, message, sql_server, unexpected };

struct ConnectorError {
    ConnectorErrorKind kind = ConnectorErrorKind::message;
    std::string text;

    [[nodiscard]] static ConnectorError message(std::string text) {
        return {ConnectorErrorKind::message, std::move(text)};
    }
    // A local file or folder that could not be used: its path and the system's reason.
    [[nodiscard]] static ConnectorError io(const std::string& path, const std::string& reason) {
        return {ConnectorErrorKind::io, path + ": " + reason};
    }
    [[nodiscard]] static ConnectorError service(std::string text) {
        return {ConnectorErrorKind::service, std::move(text)};
    }
    [[nodiscard]] static ConnectorError sign_in(std::string text) {
        return {ConnectorErrorKind::sign_in, std::move(text)};
    }
    // What a service answered that is not what was asked for; `text` is the start of it.
    [[nodiscard]] static ConnectorError unexpected_answer(std::string text) {
        return {ConnectorErrorKind::unexpected, std::move(text)};
    }

    // "could not read {path}: {reason}", "sign-in failed: …", or the message alone.
    [[nodiscard]] std::string display() const;

    friend bool operator==(const ConnectorError&, const ConnectorError&) = default;
};

} // namespace quav::core::repo
