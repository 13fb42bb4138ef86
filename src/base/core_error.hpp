// The one failure value of the core, connector runs among them: a kind, the text a user is shown
// for it, and what a caller needs to tell failures apart.
//   NotFound     "{subject} not found"          (subject: "element 'x'", "view 'v'", ...)
//   Invalid      the message itself
//   Io           the operating system's own text
//   Json         "invalid model file: {reader's message with its position}"
// and the kinds of a connector run (each one's text in `fmt_core_error`):
//   SqlServer    an error of the SQL Server client, passed on with its own message
//   Unreachable  a server that refused or dropped the connection, or a local file or folder that
//                could not be used (then `path` names it)
//   Http         the HTTP client could not be built, send the request or read the answer
//   Api          the service answered with an error (its status and message)
//   SignIn       a sign-in that failed
//   Input        the user's input, settings, file or pasted text cannot be used
//   Response     an answer that is not what was asked for
//   Sql          a statement the warehouse refused
//   Csv          a result file that is not CSV
// Commands turn a CoreError into its shown text at the command boundary.
//
// It sits in base so that every layer returns it, the platform's among them (which may use base
// alone); the core names it core::model::CoreError (core/model/core_error.hpp).
#pragma once

#include "base/error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <system_error>

namespace quav::base {

struct CoreError {
    enum class Kind : std::uint8_t {
        NotFound,
        Invalid,
        Io,
        Json,
        SqlServer,
        Unreachable,
        Http,
        Api,
        SignIn,
        Input,
        Response,
        Sql,
        Csv
    };

    Kind kind = Kind::Invalid;
    // NotFound: the subject; Io: the error's text; Json: the reader's message with its position;
    // the other kinds: the message.
    std::string detail;
    // Io only: the operating system's code, for callers that tell "no such file" apart.
    std::error_code io_code;
    // Unreachable only: the local file or folder it is about; empty for a server that cannot be
    // reached.
    std::string path;
    // Http and Api: the service the text names ("could not reach Databricks: …"); empty for one
    // the message names itself.
    std::string service;
    // Api with a service: the status it answered, which the text names.
    std::uint16_t status = 0;

    [[nodiscard]] static CoreError not_found(std::string subject);
    [[nodiscard]] static CoreError invalid(std::string message);
    [[nodiscard]] static CoreError io(std::error_code code);
    [[nodiscard]] static CoreError io(std::string text);
    [[nodiscard]] static CoreError json_error(const Error& error);

    [[nodiscard]] static CoreError sql_server(std::string text) { return of(Kind::SqlServer, std::move(text)); }
    // A database server that refused or dropped the connection: the system's reason.
    [[nodiscard]] static CoreError unreachable(std::string reason) { return of(Kind::Unreachable, std::move(reason)); }
    // A local file or folder that could not be used: its path and the system's reason.
    [[nodiscard]] static CoreError unreadable(std::string path, std::string reason) {
        CoreError error = of(Kind::Unreachable, std::move(reason));
        error.path = std::move(path);
        return error;
    }
    [[nodiscard]] static CoreError http(std::string text) { return of(Kind::Http, std::move(text)); }
    [[nodiscard]] static CoreError http(std::string service, std::string text) {
        CoreError error = of(Kind::Http, std::move(text));
        error.service = std::move(service);
        return error;
    }
    [[nodiscard]] static CoreError api(std::string text) { return of(Kind::Api, std::move(text)); }
    [[nodiscard]] static CoreError api(std::string service, std::uint16_t status, std::string text) {
        CoreError error = of(Kind::Api, std::move(text));
        error.service = std::move(service);
        error.status = status;
        return error;
    }
    [[nodiscard]] static CoreError sign_in(std::string text) { return of(Kind::SignIn, std::move(text)); }
    [[nodiscard]] static CoreError input(std::string text) { return of(Kind::Input, std::move(text)); }
    // The reader's message or the start of the answer.
    [[nodiscard]] static CoreError json(std::string text) { return of(Kind::Response, std::move(text)); }
    [[nodiscard]] static CoreError json(const Error& error) { return json(error.text()); }
    [[nodiscard]] static CoreError sql(std::string text) { return of(Kind::Sql, std::move(text)); }
    [[nodiscard]] static CoreError csv(std::string text) { return of(Kind::Csv, std::move(text)); }

    // The text a user is shown, as `fmt_core_error` words it: what a caller puts inside its own
    // message when it says where the failure happened.
    [[nodiscard]] std::string text() const;

    friend bool operator==(const CoreError&, const CoreError&) = default;

private:
    [[nodiscard]] static CoreError of(Kind kind, std::string detail) {
        CoreError error;
        error.kind = kind;
        error.detail = std::move(detail);
        return error;
    }
};

template <class T>
using CoreResult = std::expected<T, CoreError>;

// The text a user is shown: the ones above for the core's own kinds; for a connector run's,
// "SQL Server: …", "could not reach the server: …" (or "could not read {path}: …" for a local
// file), "could not reach the service: …" (or "could not reach {service}: …"), "{service}
// returned {status}: …" for an answer of a named service, "sign-in failed: …", "unexpected
// response: …", "SQL failed: …", "could not read CSV: …", or the message alone.
[[nodiscard]] std::string fmt_core_error(const CoreError& error);
// The diagnostic form for logs and test failures: the kind with its payload, NotFound("view 'v'").
[[nodiscard]] std::string debug_core_error(const CoreError& error);

} // namespace quav::base
