// One SQL Server connection for a catalogue read, through FreeTDS's DB-Library. Every setting
// the connection needs goes in through a private configuration section written for it alone
// (mode 0600, read under one lock with `dbopen`), never the user's freetds.conf, and the TDS*
// variables that could add a dump file or another host are cleared once:
// - TLS always, never the "request" that falls back to plain text; the certificate checked
//   against the system's bundle plus the test CA the environment names (RUVEK_TEST_CA_FILE),
//   and the host name checked, unless the user chose to trust the server's certificate;
// - TLS for the whole connection, not the login alone: a server that answers the pre-login
//   with ENCRYPT_OFF is refused before any batch leaves;
// - UTF-8 as the client character set; text size 2147483647, so long definitions arrive whole
//   (the library's default stops them at a few kilobytes without a word);
// - a login time limit.
// Values are read as character data only; every other type is no text. Rows go straight into
// the compact row store, so a catalogue's rows cost little more than their text.
#pragma once

#include "base/core_error.hpp"
#include "base/result_rows.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

enum class SqlSignIn : std::uint8_t { sql_login, kerberos };

struct SqlServerSettings {
    std::string host;
    std::optional<std::uint16_t> port; // none: 1433, or the instance's port from SQL Browser
    std::string instance;
    SqlSignIn sign_in = SqlSignIn::sql_login;
    std::string user;
    std::string_view password; // handed to the library only, never written anywhere
    std::string database;      // empty: the login's default
    bool trust_server_certificate = false;
    std::string application_name;
    int login_timeout_seconds = 15;
};

class SqlServerClient {
public:
    // The library's or the server's text on failure (refused login, TLS, unreachable host, a
    // server that would encrypt only the login).
    [[nodiscard]] static base::CoreResult<std::unique_ptr<SqlServerClient>> open(const SqlServerSettings& settings);
    ~SqlServerClient();
    SqlServerClient(const SqlServerClient&) = delete;
    SqlServerClient& operator=(const SqlServerClient&) = delete;

    // The rows of the batch's first result set; later ones are read and dropped. The error is
    // the server's own message when it sent one.
    [[nodiscard]] base::CoreResult<base::ResultRows> query_rows(const std::string& sql);
    // The connection is gone: no later statement can run.
    [[nodiscard]] bool dead() const;

private:
    struct Handle;
    explicit SqlServerClient(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

} // namespace quav::platform
