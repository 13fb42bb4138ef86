#include "platform/sqlserver_client.hpp"

#include "base/secret.hpp"
#include "base/try.hpp"
#include "platform/tds_prelogin.hpp"
#include "platform/test_ca.hpp"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <sybdb.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

namespace quav::platform {

namespace {

constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";
constexpr const char* kSection = "ruvek";
// Long definitions arrive whole (the library's default stops them at a few kilobytes without a
// word). Sent as the connection's first batch, which is also the one checked for TLS.
constexpr const char* kTextSize = "SET TEXTSIZE 2147483647";

// What the library reported during one call on this thread: DB-Library's handlers are global,
// and each call (open or query) runs start to end on one thread.
struct Reports {
    std::vector<std::string> client;
    std::string server; // the first server message of an error's severity
};
thread_local Reports* current_reports = nullptr;

int on_error(DBPROCESS*, int, int, int oserr, char* dberrstr, char* oserrstr) {
    if (!current_reports) return INT_CANCEL;
    std::string text = dberrstr ? dberrstr : "unknown error";
    if (oserr != DBNOERR && oserrstr && *oserrstr) text += std::string(" (") + oserrstr + ")";
    if (std::ranges::find(current_reports->client, text) == current_reports->client.end())
        current_reports->client.push_back(std::move(text));
    return INT_CANCEL;
}

int on_message(DBPROCESS*, DBINT, int, int severity, char* text, char*, char*, int) {
    // Severity 10 and below are notes ("Changed database context"), not failures.
    if (current_reports && severity > 10 && current_reports->server.empty() && text) current_reports->server = text;
    return 0;
}

class ReportScope {
public:
    ReportScope() : outer_(std::exchange(current_reports, &reports_)) {}
    ~ReportScope() { current_reports = outer_; }
    ReportScope(const ReportScope&) = delete;
    ReportScope& operator=(const ReportScope&) = delete;
    [[nodiscard]] std::string text(std::string_view fallback) const {
        if (!reports_.server.empty()) return reports_.server;
        if (reports_.client.empty()) return std::string(fallback);
        std::string joined;
        for (const auto& part : reports_.client) {
            if (!joined.empty()) joined += "; ";
            joined += part;
        }
        return joined;
    }
    [[nodiscard]] bool server_error() const { return !reports_.server.empty(); }

private:
    Reports reports_;
    Reports* outer_;
};

// Set on the thread that opens a connection whose certificate is checked: its handshake may let go
// of the roots once it is done (see gnutls_handshake below).
thread_local bool roots_done_after_handshake = false;

class RootsDoneAfterHandshake {
public:
    explicit RootsDoneAfterHandshake(bool checked) { roots_done_after_handshake = checked; }
    ~RootsDoneAfterHandshake() { roots_done_after_handshake = false; }
    RootsDoneAfterHandshake(const RootsDoneAfterHandshake&) = delete;
    RootsDoneAfterHandshake& operator=(const RootsDoneAfterHandshake&) = delete;
};

// The library's credentials get an empty trust list in place of the roots; GnuTLS frees the one
// it replaces. Should any step fail, the roots simply stay.
void let_go_of_roots(gnutls_session_t session) {
    void* credentials = nullptr;
    if (gnutls_credentials_get(session, GNUTLS_CRD_CERTIFICATE, &credentials) != GNUTLS_E_SUCCESS ||
        credentials == nullptr)
        return;
    gnutls_x509_trust_list_t empty = nullptr;
    if (gnutls_x509_trust_list_init(&empty, 0) != GNUTLS_E_SUCCESS) return;
    gnutls_certificate_set_trust_list(static_cast<gnutls_certificate_credentials_t>(credentials), empty, 0);
}

std::mutex& open_lock() {
    static std::mutex lock;
    return lock;
}

void initialise_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A dump file would hold the login packet; another host or port would send it elsewhere.
        for (const char* name : {"TDSDUMP", "TDSDUMPCONFIG", "TDSVER", "TDSPORT", "TDSHOST", "TDSQUERY", "DSQUERY",
                                 "FREETDSCONF", "FREETDS", "SYBASE"})
            ::unsetenv(name);
        dbinit();
        dberrhandle(on_error);
        dbmsghandle(on_message);
    });
}

// A host or instance goes into the configuration text: only the characters such names have, so
// no value can end its line or add a setting.
bool plain_name(std::string_view text, std::string_view extra) {
    return !text.empty() && text.size() <= 200 && std::ranges::all_of(text, [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_' || extra.find(c) != std::string_view::npos;
    });
}

// A folder of our own (0700) holding the section (0600) and, with a test CA, the roots; gone
// with the object.
class PrivateConfiguration {
public:
    PrivateConfiguration() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ruvek-tds-XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~PrivateConfiguration() {
        if (folder_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PrivateConfiguration(const PrivateConfiguration&) = delete;
    PrivateConfiguration& operator=(const PrivateConfiguration&) = delete;

    [[nodiscard]] bool write(const std::string& name, const std::string& text) const {
        if (folder_.empty()) return false;
        const std::string path = (folder_ / name).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        std::size_t written = 0;
        while (written < text.size()) {
            const auto n = ::write(fd, text.data() + written, text.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return written == text.size();
    }
    [[nodiscard]] std::string path(const std::string& name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The roots the certificate is checked against: the system's, or those plus the test CA.
base::CoreResult<std::string> ca_setting(const PrivateConfiguration& configuration) {
    const std::string extra = test_ca_file();
    if (extra.empty()) return std::string("system");
    if (!configuration.write("roots.pem", file_text(kSystemBundle) + "\n" + file_text(extra) + "\n"))
        return std::unexpected(base::CoreError::io("could not prepare the certificate roots"));
    return configuration.path("roots.pem");
}

std::string section_text(const SqlServerSettings& settings, const std::string& ca) {
    std::string text = "[global]\n[" + std::string(kSection) + "]\n";
    text += "host = " + settings.host + "\n";
    if (settings.port) text += "port = " + std::to_string(*settings.port) + "\n";
    if (!settings.instance.empty()) text += "instance = " + settings.instance + "\n";
    text += "tds version = 7.4\n";
    text += "encryption = require\n";
    text += "client charset = UTF-8\n";
    if (!settings.trust_server_certificate) {
        text += "ca file = " + ca + "\n";
        text += "check certificate hostname = yes\n";
    } else {
        text += "check certificate hostname = no\n";
    }
    return text;
}

struct LoginFree {
    void operator()(LOGINREC* login) const { dbloginfree(login); }
};

bool is_character(int type) {
    static constexpr std::array<int, 10> kCharacterTypes{SYBCHAR, SYBVARCHAR, SYBTEXT, SYBNTEXT, SYBNVARCHAR,
                                                175,     167,        231,     239,      174};
    return std::ranges::find(kCharacterTypes, type) != kCharacterTypes.end();
}

// Every result set of the batch already sent, to the end: the first one's rows, or the error.
base::CoreResult<base::ResultRows> read_results(DBPROCESS* process, const ReportScope& reports) {
    base::ResultRows rows;
    bool first_taken = false;
    bool failed = false;
    for (RETCODE result = dbresults(process); result != NO_MORE_RESULTS; result = dbresults(process)) {
        if (result == FAIL) {
            failed = true;
            if (dbdead(process)) break;
            continue;
        }
        const int columns = dbnumcols(process);
        const bool keep = !first_taken && columns > 0;
        for (STATUS status = dbnextrow(process); status != NO_MORE_ROWS; status = dbnextrow(process)) {
            if (status == FAIL) {
                failed = true;
                break;
            }
            if (!keep) continue;
            rows.start_row();
            for (int column = 1; column <= columns; ++column) {
                const BYTE* data = is_character(dbcoltype(process, column)) ? dbdata(process, column) : nullptr;
                if (!data) {
                    rows.add_null();
                    continue;
                }
                rows.add_cell(std::string_view(reinterpret_cast<const char*>(data),
                                               static_cast<std::size_t>(dbdatlen(process, column))));
            }
        }
        if (keep) first_taken = true;
        if (dbdead(process)) break;
    }
    if (failed || reports.server_error() || dbdead(process)) {
        if (!dbdead(process)) dbcancel(process);
        return std::unexpected(
            base::CoreError::io(reports.text(dbdead(process) ? "the connection was lost" : "the statement failed")));
    }
    return rows;
}

bool write_all(int socket, std::string_view data) {
    while (!data.empty()) {
        const auto n = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The library keeps its socket non-blocking.
        pollfd ready{.fd = socket, .events = POLLOUT, .revents = 0};
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ::poll(&ready, 1, 15000) == 1) continue;
        return false;
    }
    // The library keeps its socket corked and pulls the cork after each packet it writes; these
    // bytes need the same, or they would wait for the cork's time-out.
    int corked = 0;
    socklen_t length = sizeof corked;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_CORK, &corked, &length) == 0 && corked != 0) {
        const int off = 0;
        ::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
        ::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &corked, sizeof corked);
    }
    return true;
}

// A server that answers the pre-login with ENCRYPT_OFF gets the login inside TLS and, from
// FreeTDS, every later batch in clear text, even with "encryption = require", and the library
// says nothing of it. So the first batch is not let out until it is seen to leave as TLS: the
// library writes it into a socket pair put in place of the server's socket, and only a TLS
// record is passed on; anything else (a bare TDS packet) stays here and the connection is
// dropped unused. Looking at the bytes themselves answers for this very connection, where a
// separate pre-login probe could be answered otherwise.
enum class FirstBatch : std::uint8_t { sent, held_back_in_clear_text, failed };

FirstBatch send_first_batch_encrypted(DBPROCESS* process, const char* sql) {
    const int socket = dbiowdesc(process);
    if (socket < 0) return FirstBatch::failed;
    const int server = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (server < 0) return FirstBatch::failed;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        ::close(server);
        return FirstBatch::failed;
    }
    const bool swapped = ::dup3(pair[0], socket, O_CLOEXEC) == socket;
    ::close(pair[0]);
    const bool written = swapped && dbcmd(process, sql) != FAIL && dbsqlsend(process) != FAIL;
    const bool restored = ::dup3(server, socket, O_CLOEXEC) == socket;
    ::close(server);
    std::string bytes;
    char buffer[4096];
    for (auto n = ::recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT); n > 0;
         n = ::recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT))
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(pair[1]);
    if (!written || !restored || bytes.empty()) return FirstBatch::failed;
    // A TLS application-data record: content type 23, then major version 3.
    const bool tls = bytes.size() >= 5 && bytes[0] == 0x17 && bytes[1] == 0x03;
    if (!tls) return FirstBatch::held_back_in_clear_text;
    return write_all(socket, bytes) ? FirstBatch::sent : FirstBatch::failed;
}

// The checked first batch and its answer. On any failure nothing more may leave: the socket is
// shut before the library lets go of it, so not even a cancel goes out in clear text.
base::CoreResult<void> start_session(DBPROCESS* process, const std::string& host) {
    const ReportScope reports;
    const FirstBatch first = send_first_batch_encrypted(process, kTextSize);
    if (first == FirstBatch::sent && dbsqlok(process) != FAIL && read_results(process, reports)) return {};
    if (const int socket = dbiowdesc(process); socket >= 0) ::shutdown(socket, SHUT_RDWR);
    if (first == FirstBatch::held_back_in_clear_text)
        return std::unexpected(base::CoreError::io(host +
                                                   " agreed to encrypt the sign-in only, not the whole connection; no "
                                                   "statement was sent to it"));
    return std::unexpected(base::CoreError::io(reports.text("could not start the session")));
}

} // namespace

struct SqlServerClient::Handle {
    DBPROCESS* process = nullptr;
    ~Handle() {
        if (process) dbclose(process);
    }
};

SqlServerClient::SqlServerClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
SqlServerClient::~SqlServerClient() = default;

base::CoreResult<std::unique_ptr<SqlServerClient>> SqlServerClient::open(const SqlServerSettings& settings) {
    initialise_library();
    if (!plain_name(settings.host, ":"))
        return std::unexpected(
            base::CoreError::input("the server name is empty or holds characters a host name cannot have"));
    if (!settings.instance.empty() && !plain_name(settings.instance, "$"))
        return std::unexpected(
            base::CoreError::input("the instance name holds characters an instance name cannot have"));

    const PrivateConfiguration configuration;
    const auto ca = TRY(ca_setting(configuration));
    if (!configuration.write("freetds.conf", section_text(settings, ca)))
        return std::unexpected(base::CoreError::io("could not prepare the connection settings"));

    std::unique_ptr<LOGINREC, LoginFree> login(dblogin());
    if (!login) return std::unexpected(base::CoreError::io("out of memory"));
    std::string password(settings.password);
    if (settings.sign_in == SqlSignIn::kerberos) {
        DBSETLNETWORKAUTH(login.get(), 1);
    } else {
        DBSETLUSER(login.get(), settings.user.c_str());
        DBSETLPWD(login.get(), password.c_str());
    }
    DBSETLAPP(login.get(), settings.application_name.c_str());
    DBSETLCHARSET(login.get(), "UTF-8");
    if (!settings.database.empty()) DBSETLDBNAME(login.get(), settings.database.c_str());

    auto handle = std::make_unique<Handle>();
    const ReportScope reports;
    {
        // The configuration file and the login time limit are the library's globals.
        const std::lock_guard lock(open_lock());
        std::string conf = configuration.path("freetds.conf");
        dbsetifile(conf.data());
        dbsetlogintime(settings.login_timeout_seconds);
        const RootsDoneAfterHandshake roots(!settings.trust_server_certificate);
        handle->process = dbopen(login.get(), kSection);
    }
    login.reset();
    base::wipe(password);
    if (!handle->process) {
        // The library words a server that cannot encrypt as a failed connection and no more.
        constexpr std::uint16_t kDefaultPort = 1433;
        const auto within = std::chrono::seconds(std::clamp(settings.login_timeout_seconds, 1, 5));
        if (!reports.server_error() && settings.instance.empty() &&
            server_offers_no_encryption(settings.host, settings.port.value_or(kDefaultPort), within))
            return std::unexpected(base::CoreError::io(settings.host +
                                                       " does not support encryption, which Ruvek requires; "
                                                       "the sign-in was not sent to it"));
        return std::unexpected(base::CoreError::io(reports.text("could not connect")));
    }
    TRY(start_session(handle->process, settings.host));

    return std::unique_ptr<SqlServerClient>(new SqlServerClient(std::move(handle)));
}

base::CoreResult<base::ResultRows> SqlServerClient::query_rows(const std::string& sql) {
    DBPROCESS* process = handle_->process;
    const ReportScope reports;
    if (dbdead(process)) return std::unexpected(base::CoreError::io(reports.text("the connection is closed")));
    if (dbcmd(process, sql.c_str()) == FAIL || dbsqlexec(process) == FAIL) {
        dbcancel(process);
        return std::unexpected(base::CoreError::io(reports.text("the statement failed")));
    }
    auto rows = read_results(process, reports);
    if (!rows) return rows;
    // A scan keeps every statement's rows until it maps them.
    rows->shrink_to_fit();
    return rows;
}

bool SqlServerClient::dead() const { return dbdead(handle_->process) != FALSE; }

} // namespace quav::platform

// FreeTDS has GnuTLS parse every root of the system's bundle for each connection (more memory
// than a scan's rows of a few thousand tables) and keeps them until the connection closes,
// though the server's certificate is checked once, inside the handshake, and nothing looks at
// the roots after it. The library calls its handshake once per connection, so it is taken over
// here: a handshake that succeeded on a connection being opened lets go of the roots. A later
// handshake on the same session (a renegotiation) would find no root and fail, never pass.
extern "C" int gnutls_handshake(gnutls_session_t session) {
    using Handshake = int (*)(gnutls_session_t);
    static const auto handshake = [] {
        void* found = dlvsym(RTLD_NEXT, "gnutls_handshake", "GNUTLS_3_4");
        return reinterpret_cast<Handshake>(found != nullptr ? found : dlsym(RTLD_NEXT, "gnutls_handshake"));
    }();
    if (handshake == nullptr) return GNUTLS_E_INTERNAL_ERROR;
    const int result = handshake(session);
    if (result == GNUTLS_E_SUCCESS && quav::platform::roots_done_after_handshake)
        quav::platform::let_go_of_roots(session);
    return result;
}
