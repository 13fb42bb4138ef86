// One PostgreSQL or Redshift connection for a catalogue read, through libpq. Every setting goes
// in as its own keyword (never a connection string the user's text could add keywords to);
// TLS is verified against the system's bundle plus the test CA the environment names
// (RUVEK_TEST_CA_FILE), unless the user turned checking off. Simple queries only: every value
// arrives as text.
#pragma once

#include "base/core_error.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

enum class PgTls : std::uint8_t {
    disable, // plain
    prefer,  // TLS when the server offers it, plain only when it refuses TLS
    require, // TLS, never plain
};

struct PgSettings {
    std::string host;
    std::uint16_t port = 5432;
    std::string database;
    std::string user;
    std::string_view password; // sent as entered, even when empty: never PGPASSWORD's or a password file's
    PgTls tls = PgTls::require;
    bool trust = false; // accept any certificate and host name
    std::string application_name;
    int connect_timeout_seconds = 15;
    // Trusted besides the system's bundle; empty: the environment's test CA, if any.
    std::string extra_ca_file;
};

// A result as the server sent it: column names (of the first row, none without rows) and rows
// of texts, a NULL as the empty text.
struct PgRows {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

class PgConnection {
public:
    // The server's own message when it refused (bad password, unknown database), else libpq's.
    [[nodiscard]] static base::CoreResult<std::unique_ptr<PgConnection>> open(const PgSettings& settings);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // The whole answer is held before it is returned; the error is the server's primary message.
    [[nodiscard]] base::CoreResult<PgRows> query(const std::string& sql);
    [[nodiscard]] bool encrypted() const;

private:
    struct Handle;
    explicit PgConnection(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

} // namespace quav::platform
