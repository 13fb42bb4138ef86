#include "platform/postgres_client.hpp"

#include "base/file_read.hpp"
#include "platform/test_ca.hpp"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace quav::platform {

namespace {

constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";
// libpq looks a password up in a password file whenever the one given is empty: this path can
// never exist (/dev/null is no folder), so no file answers for the user.
constexpr const char* kNoPasswordFile = "/dev/null/no-password-file";
// libpq skips a keyword whose value is empty, and then fills the password in from PGPASSWORD.
// Only a connection string can set it to the empty text, and only the first "dbname" is read as
// one: this fixed text goes there, and the user's database name follows as a plain "dbname".
constexpr const char* kEmptyPassword = "password=''";

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct ConnFree {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
using Conn = std::unique_ptr<PGconn, ConnFree>;

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// libpq words a refused sign-in as "connection to server at … failed: FATAL:  {message}"; the
// server's message alone is what the user needs. Anything else is libpq's own description.
std::string connection_error(PGconn* conn) {
    std::string text = conn ? PQerrorMessage(conn) : "out of memory";
    for (const std::string_view severity : {"FATAL:  ", "ERROR:  "}) {
        const auto at = text.find(severity);
        if (at == std::string::npos) continue;
        auto message = text.substr(at + severity.size());
        return trimmed(message.substr(0, message.find('\n')));
    }
    return trimmed(std::move(text));
}

constexpr std::uint64_t kMostRootBytes = std::uint64_t{64} << 20;

// libpq 15 takes one file of roots: the system's bundle, with the extra CA appended when there
// is one. The file lives only while the connection is made.
class RootFile {
public:
    explicit RootFile(const std::string& extra) {
        if (extra.empty()) {
            path_ = kSystemBundle;
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "ruvek-roots-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            path_ = kSystemBundle;
            return;
        }
        ::close(fd);
        owned_ = true;
        path_ = pattern;
        std::ofstream out(path_, std::ios::binary);
        // The extra CA is a path the user typed: a named pipe there must not hold the connection.
        for (const std::string& file : {std::string(kSystemBundle), extra})
            out << base::read_whole_file(file, kMostRootBytes).value_or(std::string()) << '\n';
    }
    ~RootFile() {
        if (owned_) std::filesystem::remove(path_);
    }
    RootFile(const RootFile&) = delete;
    RootFile& operator=(const RootFile&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
    bool owned_ = false;
};

std::string extra_ca(const PgSettings& settings) {
    if (!settings.extra_ca_file.empty()) return settings.extra_ca_file;
    return test_ca_file();
}

Conn connect(const PgSettings& settings, std::string_view sslmode, const std::string* root_file) {
    const std::string port = std::to_string(settings.port);
    const std::string timeout = std::to_string(settings.connect_timeout_seconds);
    const std::string password(settings.password);
    const std::string mode(sslmode);
    std::vector<const char*> keys;
    std::vector<const char*> values;
    if (password.empty()) {
        keys.push_back("dbname");
        values.push_back(kEmptyPassword);
    }
    keys.insert(keys.end(), {"host", "port", "dbname", "user", "password", "passfile", "sslmode", "application_name",
                             "connect_timeout"});
    values.insert(values.end(), {settings.host.c_str(), port.c_str(), settings.database.c_str(), settings.user.c_str(),
                                 password.c_str(), kNoPasswordFile, mode.c_str(), settings.application_name.c_str(),
                                 timeout.c_str()});
    if (root_file) {
        keys.push_back("sslrootcert");
        values.push_back(root_file->c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return Conn(PQconnectdbParams(keys.data(), values.data(), password.empty() ? 1 : 0));
}

bool server_refused_tls(PGconn* conn) {
    const std::string text = conn ? PQerrorMessage(conn) : "";
    return text.find("server does not support SSL") != std::string::npos;
}

} // namespace

struct PgConnection::Handle {
    Conn conn;
};

PgConnection::PgConnection(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
PgConnection::~PgConnection() = default;

base::CoreResult<std::unique_ptr<PgConnection>> PgConnection::open(const PgSettings& settings) {
    Conn conn;
    if (settings.tls == PgTls::disable) {
        conn = connect(settings, "disable", nullptr);
    } else if (settings.trust) {
        conn = connect(settings, settings.tls == PgTls::prefer ? "prefer" : "require", nullptr);
    } else {
        const RootFile roots(extra_ca(settings));
        conn = connect(settings, "verify-full", &roots.path());
        // Only a server without TLS lets "prefer" go plain; a certificate that fails stays a failure.
        if (settings.tls == PgTls::prefer && PQstatus(conn.get()) != CONNECTION_OK && server_refused_tls(conn.get()))
            conn = connect(settings, "disable", nullptr);
    }
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
        return std::unexpected(base::CoreError::io(connection_error(conn.get())));
    auto handle = std::make_unique<Handle>();
    handle->conn = std::move(conn);
    return std::unique_ptr<PgConnection>(new PgConnection(std::move(handle)));
}

bool PgConnection::encrypted() const { return PQsslInUse(handle_->conn.get()) != 0; }

base::CoreResult<PgRows> PgConnection::query(const std::string& sql) {
    PGconn* conn = handle_->conn.get();
    Result result(PQexec(conn, sql.c_str()));
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const char* primary = result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (primary) return std::unexpected(base::CoreError::io(std::string(primary)));
        return std::unexpected(base::CoreError::io(trimmed(PQerrorMessage(conn))));
    }
    PgRows rows;
    const int count = PQntuples(result.get());
    const int fields = PQnfields(result.get());
    if (count > 0)
        for (int f = 0; f < fields; ++f) rows.columns.emplace_back(PQfname(result.get(), f));
    rows.rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        std::vector<std::string> row;
        row.reserve(static_cast<std::size_t>(fields));
        for (int f = 0; f < fields; ++f) {
            if (PQgetisnull(result.get(), r, f)) row.emplace_back();
            else row.emplace_back(PQgetvalue(result.get(), r, f), static_cast<std::size_t>(PQgetlength(result.get(), r, f)));
        }
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace quav::platform
