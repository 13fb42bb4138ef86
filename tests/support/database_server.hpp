// A throwaway PostgreSQL or MariaDB server for tests that run real SQL.
//
//     std::string why;
//     auto server = quav::checks::DatabaseServer::start(quav::checks::Engine::postgresql, &why);
//     ASSERT_TRUE(server) << why;                       // scripts/setup installs both engines
//     auto run = server->run_script("create table t (a int);");
//     ASSERT_TRUE(run.ok) << run.output;               // stops at the first failing statement
//     EXPECT_EQ(server->query("select count(*) from t"), "0\n");
//
// Each server lives in its own temporary folder (data, socket, log) and listens on a Unix
// socket only, never on TCP. Under root the server runs as `nobody`, as neither engine accepts
// root. The server belongs to a small shell watchdog that waits on a pipe held by this
// process: the destructor closes the pipe, and so does the kernel when the test dies, and
// either way the watchdog stops the server and deletes the folder.
//
// Start one server per test suite (SetUpTestSuite) and call fresh_database per test: startup
// costs about a second for PostgreSQL and a few for MariaDB.
//
// Scripts and queries go through the engine's own client (psql, mariadb), so what passes here
// is what a user's client would run. Both clients connect as a superuser to database "quav"
// unless another is named.
//
// A PostgreSQL server may also listen on 127.0.0.1 at a free port, where it asks for a password
// (scram-sha-256; the superuser quav has kTcpPassword), optionally with TLS on: openssl makes a
// test CA and a certificate for localhost and 127.0.0.1 signed by it (ca_file()).
#pragma once

#include <fmt/format.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "closed_port.hpp"

namespace quav::checks {

enum class Engine { postgresql, mariadb };

struct ScriptRun {
    bool ok = false;
    std::string output;  // the client's standard output and errors together
};

struct ServerOptions {
    bool tcp = false; // PostgreSQL only: 127.0.0.1 at a free port, signed in with a password
    bool tls = false; // and TLS on, with a certificate of the server's own test CA
};

inline constexpr std::string_view kTcpPassword = "quav-test-password";

class DatabaseServer {
public:
    // Null, with the reason in *why, when the engine's programs are not installed; throws
    // std::runtime_error (with the server log's tail) when they are but the server fails.
    static std::unique_ptr<DatabaseServer> start(Engine engine, std::string* why = nullptr,
                                                 ServerOptions options = {}) {
        const auto missing = missing_program(engine);
        if (!missing.empty()) {
            if (why) *why = missing + " is not installed (scripts/setup installs it)";
            return nullptr;
        }
        std::unique_ptr<DatabaseServer> server(new DatabaseServer(engine));
        server->options_ = options;
        server->launch();
        return server;
    }

    // The TCP port (PostgreSQL with `tcp`), and the test CA that signed the server's certificate.
    std::uint16_t port() const { return port_; }
    std::filesystem::path ca_file() const { return folder_ / "ca.crt"; }

    // One result set per statement as `psql --csv` writes it: a header row, then the rows.
    std::string csv(std::string_view sql, std::string_view database = "quav") const {
        const auto file = write_temp(sql);
        auto result = run(psql(database) + " -q --csv -v ON_ERROR_STOP=1 -f " + quote(file.string()));
        if (!result.ok) throw std::runtime_error("query failed: " + result.output);
        return result.output;
    }

    // MariaDB's batch output with the header row: tab-separated, line feeds in values as \n.
    std::string batch(std::string_view sql, std::string_view database = "quav") const {
        const auto file = write_temp(sql);
        auto result = run(mariadb(database) + " -B < " + quote(file.string()));
        if (!result.ok) throw std::runtime_error("query failed: " + result.output);
        return result.output;
    }

    // A bundled PostgreSQL program (pgbench, …) against the server, with its arguments; for
    // MariaDB, its own program of that name (mariadb-dump).
    ScriptRun tool(std::string_view program, std::string_view arguments) const {
        if (engine_ == Engine::mariadb)
            return run("/usr/bin/" + std::string(program) + " --no-defaults -u root -S " +
                       quote((folder_ / "socket" / "mysqld.sock").string()) + " " + std::string(arguments));
        return run(std::string(kPostgresBin) + std::string(program) + " -h " + quote((folder_ / "socket").string()) +
                   " -p " + std::to_string(port_) + " -U quav " + std::string(arguments));
    }

    DatabaseServer(const DatabaseServer&) = delete;
    DatabaseServer& operator=(const DatabaseServer&) = delete;

    ~DatabaseServer() {
        if (watchdog_pipe_ >= 0) ::close(watchdog_pipe_);
        if (watchdog_ > 0) {
            int status = 0;
            while (::waitpid(watchdog_, &status, 0) < 0 && errno == EINTR) {}
        }
    }

    Engine engine() const { return engine_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Runs the statements in order and stops at the first error (psql ON_ERROR_STOP,
    // mariadb's batch mode).
    ScriptRun run_script(std::string_view sql, std::string_view database = "quav") const {
        const auto file = write_temp(sql);
        std::string command;
        if (engine_ == Engine::postgresql)
            command = psql(database) + " -q -v ON_ERROR_STOP=1 -f " + quote(file.string());
        else
            command = mariadb(database) + " < " + quote(file.string());
        return run(command);
    }

    // Runs every statement, going on past those that fail: the output holds each failure's
    // message (psql's "ERROR:", the mariadb client's "ERROR nnnn").
    ScriptRun run_script_past_errors(std::string_view sql, std::string_view database = "quav") const {
        const auto file = write_temp(sql);
        if (engine_ == Engine::postgresql) return run(psql(database) + " -q -f " + quote(file.string()));
        return run(mariadb(database) + " --force < " + quote(file.string()));
    }

    // Rows end in a line feed; fields are split by a tab. Throws when the query fails.
    std::string query(std::string_view sql, std::string_view database = "quav") const {
        const auto file = write_temp(sql);
        std::string command;
        if (engine_ == Engine::postgresql)
            command = psql(database) + " -q -At -F $'\\t' -v ON_ERROR_STOP=1 -f " + quote(file.string());
        else
            command = mariadb(database) + " -N -B < " + quote(file.string());
        auto result = run(command);
        if (!result.ok) throw std::runtime_error("query failed: " + result.output);
        return result.output;
    }

    // Drops the database if it exists and makes it again, empty.
    void fresh_database(std::string_view name) const {
        const std::string id(name);
        const std::string sql = engine_ == Engine::postgresql
            ? "DROP DATABASE IF EXISTS \"" + id + "\";\nCREATE DATABASE \"" + id + "\";\n"
            : "DROP DATABASE IF EXISTS `" + id + "`;\nCREATE DATABASE `" + id + "`;\n";
        auto result = run_script(sql, engine_ == Engine::postgresql ? "postgres" : "");
        if (!result.ok) throw std::runtime_error("cannot make database " + id + ": " + result.output);
    }

private:
    static constexpr const char* kPostgresBin = "/usr/lib/postgresql/15/bin/";

    explicit DatabaseServer(Engine engine) : engine_(engine) {}

    static std::string missing_program(Engine engine) {
        const std::vector<std::string> programs = engine == Engine::postgresql
            ? std::vector<std::string>{std::string(kPostgresBin) + "initdb",
                                       std::string(kPostgresBin) + "postgres",
                                       std::string(kPostgresBin) + "psql"}
            : std::vector<std::string>{"/usr/bin/mariadb-install-db", "/usr/sbin/mariadbd",
                                       "/usr/bin/mariadb"};
        for (const auto& program : programs)
            if (::access(program.c_str(), X_OK) != 0) return program;
        return {};
    }

    static std::string quote(std::string_view text) {
        std::string out = "'";
        for (char c : text) {
            if (c == '\'') out += "'\\''";
            else out += c;
        }
        return out + "'";
    }

    // Programs that own files in the folder run as `nobody` under root.
    std::string as_owner() const { return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : ""; }

    std::string psql(std::string_view database) const {
        return fmt::format("{}psql -X -h {} -p {} -U quav -d {}", kPostgresBin, quote((folder_ / "socket").string()),
                           port_, quote(database));
    }

    std::string mariadb(std::string_view database) const {
        return "/usr/bin/mariadb --no-defaults -u root -S " + quote((folder_ / "socket" / "mysqld.sock").string()) +
               (database.empty() ? std::string() : " -D " + quote(database));
    }

    std::filesystem::path write_temp(std::string_view text) const {
        const auto path = folder_ / ("script-" + std::to_string(++scripts_) + ".sql");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static ScriptRun run(const std::string& command) {
        ScriptRun result;
        // bash for $'..' quoting; stdin is /dev/null unless the command reads a file, so a
        // client never waits on the terminal
        const bool reads_file = command.find(" < ") != std::string::npos;
        const std::string full = "bash -c " + quote(command + (reads_file ? " 2>&1" : " 2>&1 </dev/null"));
        FILE* pipe = ::popen(full.c_str(), "r");
        if (!pipe) throw std::runtime_error("cannot run " + command);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
        const int status = ::pclose(pipe);
        result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return result;
    }

    std::string log_tail() const {
        std::ifstream in(folder_ / "server.log");
        std::stringstream all;
        all << in.rdbuf();
        auto text = all.str();
        return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
    }

    void launch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quav-db-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        folder_ = pattern;
        std::filesystem::create_directory(folder_ / "socket");
        // MariaDB's own temporary tables go here rather than into the shared temporary folder,
        // where a loaded parallel run once saw one vanish during the data folder's set-up.
        std::filesystem::create_directory(folder_ / "tmp");
        if (::geteuid() == 0) {
            for (const auto& path : {folder_, folder_ / "socket", folder_ / "tmp"})
                if (::chown(path.c_str(), 65534, 65534) != 0) throw std::runtime_error("cannot hand the folder to nobody");
        }
        const auto data = quote((folder_ / "data").string());
        const auto socket = quote((folder_ / "socket").string());
        const auto log = quote((folder_ / "server.log").string());

        std::string prepare, server, stop_signal;
        if (engine_ == Engine::postgresql) {
            const bool tcp = options_.tcp;
            prepare = as_owner() + kPostgresBin + "initdb -N " +
                      (tcp ? "--auth-local=trust --auth-host=scram-sha-256" : "-A trust") +
                      " -U quav -E UTF8 --locale=C.UTF-8 -D " + data;
            std::string listen = " -c listen_addresses=";
            if (tcp) {
                port_ = free_loopback_port();
                listen = " -c listen_addresses=127.0.0.1 -p " + std::to_string(port_);
            }
            if (tcp && options_.tls) listen += " -c ssl=on -c ssl_cert_file=" + quote((folder_ / "server.crt").string()) +
                                               " -c ssl_key_file=" + quote((folder_ / "server.key").string());
            // fsync off: the folder is thrown away, and it halves the time scripts take
            server = as_owner() + kPostgresBin + "postgres -D " + data + " -k " + socket + listen +
                     " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
            stop_signal = "QUIT";  // immediate shutdown: the data is thrown away anyway
        } else {
            const auto own_tmp = " --tmpdir=" + quote((folder_ / "tmp").string());
            prepare = as_owner() + "/usr/bin/mariadb-install-db --no-defaults --datadir=" + data + own_tmp +
                      " --auth-root-authentication-method=normal --skip-test-db";
            server = as_owner() + "/usr/sbin/mariadbd --no-defaults --datadir=" + data + own_tmp +
                     " --socket=" + quote((folder_ / "socket" / "mysqld.sock").string()) +
                     " --skip-networking --pid-file=" + quote((folder_ / "socket" / "mysqld.pid").string()) +
                     " --innodb-buffer-pool-size=32M --innodb-flush-log-at-trx-commit=0 --character-set-server=utf8mb4";
            stop_signal = "TERM";
        }
        if (engine_ == Engine::postgresql && options_.tcp && options_.tls) make_certificates();
        auto prepared = run(prepare);
        if (!prepared.ok) {
            std::filesystem::remove_all(folder_);
            throw std::runtime_error("cannot prepare the data folder: " + prepared.output);
        }

        // The watchdog owns the server: it starts it, waits until its stdin (our pipe) ends,
        // then stops it, waits for it (so it never lingers as a zombie) and removes the folder.
        const std::string script =
            server + " >>" + log + " 2>&1 &\n"
            "pid=$!\n"
            "read -r _ || true\n"
            "kill -" + stop_signal + " $pid 2>/dev/null\n"
            "( sleep 30; kill -KILL $pid 2>/dev/null ) &\n"
            "killer=$!\n"
            "wait $pid\n"
            "kill $killer 2>/dev/null\n"
            "rm -rf " + quote(folder_.string()) + "\n";
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the watchdog pipe");
        const pid_t child = ::fork();
        if (child < 0) throw std::runtime_error("cannot fork the watchdog");
        if (child == 0) {
            // Its own session: a Ctrl-C meant for the test does not cut the cleanup short.
            ::setsid();
            ::signal(SIGINT, SIG_IGN);
            ::dup2(fds[0], 0);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        watchdog_ = child;
        watchdog_pipe_ = fds[1];

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const std::string probe = engine_ == Engine::postgresql ? psql("postgres") + " -c 'select 1'"
                                                                : mariadb("") + " -e 'select 1'";
        while (!run(probe).ok) {
            int status = 0;
            if (std::chrono::steady_clock::now() > deadline || ::waitpid(watchdog_, &status, WNOHANG) != 0)
                throw std::runtime_error("the server did not start:\n" + log_tail());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        fresh_database("quav");
        if (options_.tcp) {
            auto set = run_script("ALTER ROLE quav PASSWORD '" + std::string(kTcpPassword) + "';", "postgres");
            if (!set.ok) throw std::runtime_error("cannot set the password: " + set.output);
        }
    }

    // A test CA and the server's certificate for localhost and 127.0.0.1, signed by it.
    void make_certificates() const {
        const auto at = [this](const char* name) { return quote((folder_ / name).string()); };
        const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string script =
            "set -e\n"
            "openssl req -x509 " + key + " -keyout " + at("ca.key") + " -out " + at("ca.crt") +
            " -days 2 -subj '/CN=Ruvek test CA' 2>/dev/null\n"
            "openssl req " + key + " -keyout " + at("server.key") + " -out " + at("server.csr") +
            " -subj '/CN=localhost' 2>/dev/null\n"
            "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > " + at("server.ext") + "\n"
            "openssl x509 -req -in " + at("server.csr") + " -CA " + at("ca.crt") + " -CAkey " + at("ca.key") +
            " -CAcreateserial -out " + at("server.crt") + " -days 2 -extfile " + at("server.ext") + " 2>/dev/null\n"
            "chmod 600 " + at("server.key") + "\n" +
            (::geteuid() == 0 ? "chown 65534:65534 " + at("server.key") + " " + at("server.crt") + "\n" : "");
        auto made = run("bash -c " + quote(script));
        if (!made.ok) throw std::runtime_error("cannot make the test certificates: " + made.output);
    }

    Engine engine_;
    ServerOptions options_;
    std::uint16_t port_ = 5432;
    std::filesystem::path folder_;
    pid_t watchdog_ = -1;
    int watchdog_pipe_ = -1;
    mutable int scripts_ = 0;
};

}  // namespace quav::checks
