// How the SQL Server connector reads what the user typed: the server text (host, optional
// "tcp:", port after a comma, named instance after a backslash) and an ADO.NET-style
// connection string. Both are pure, so every rule is a table of cases; the client settings
// they feed are the FreeTDS client's.
//
// A connection string carries a password: no message here ever repeats a value, and an
// unknown keyword is named only when it looks like a keyword (not a stray fragment of a value).
#pragma once

#include "base/secret.hpp"
#include "core/model/core_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::sqlserver {

struct ServerAddress {
    std::string host;
    std::optional<std::uint16_t> port; // absent: 1433, or what SQL Browser says for the instance
    std::string instance;              // empty: the default instance

    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

// Trimmed; every leading exact "tcp:" dropped; the text after the first "," is the port when it
// reads as an unsigned 16-bit decimal ("+" allowed), otherwise dropped without a word; the host
// part splits at its first "\" into host and instance.
[[nodiscard]] ServerAddress parse_server_text(std::string_view text);

// The key and value pairs of a connection string, keys lower-cased, in the order written; a key
// given twice keeps its last value in its last place. Quoted values (", ' or {…}) keep their
// blanks and take ";" literally; a doubled closing quote, or a doubled "=" in a key or ";" in an
// unquoted value, stands for one. Fails on an unclosed quote or text after a closing quote.
using ConnectionPairs = std::vector<std::pair<std::string, std::string>>;
[[nodiscard]] model::CoreResult<ConnectionPairs> parse_connection_pairs(std::string_view text);

enum class StringSignIn : std::uint8_t { sql_login, integrated };

// What a connection string sets, once its keywords are known.
struct ConnectionStringSettings {
    ServerAddress server;
    StringSignIn sign_in = StringSignIn::sql_login;
    std::string user;
    base::Secret password;
    std::string database; // empty: the login's default database
    bool trust_server_certificate = false;
};

// Server, Data Source, Address, Addr, Network Address; User ID, UID; Password, PWD; Integrated
// Security, Trusted_Connection; Encrypt; TrustServerCertificate; Database, Initial Catalog;
// Application Name, App (replaced by the program's own name). Any other keyword is refused.
// Encrypt is read and kept to its one safe meaning: the connection is encrypted whatever it says.
[[nodiscard]] model::CoreResult<ConnectionStringSettings> read_connection_string(std::string_view text);

// The server text of a connection string for the scan's server key, read by the same rules as
// the connection itself: the value of the last Server, Data Source, Address, Addr or Network
// Address, so a quoted password holding "Server=" can never name the key. None when the string
// does not read or names no server.
[[nodiscard]] std::optional<std::string> connection_string_server(std::string_view text);

// Boolean words as connection strings write them: "false", "no" and "0" (any case) and the
// empty text are false, everything else true.
[[nodiscard]] bool connection_string_flag(std::string_view value);

} // namespace quav::core::sqlserver
