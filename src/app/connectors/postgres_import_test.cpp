/*
 * Checks the catalogue import against real database servers. The PostgresImport fixture starts two
 * clusters once for the whole suite, fills one with known objects, and lets the tests compare
 * exact notes, elements and flows. Other tests cover sign-in failures, TLS choices and results
 * pasted from a command-line client, which must match the live read. The tests outside the fixture
 * start their own MariaDB server, call the note rule directly, or listen on a socket that never
 * answers. Since the fixture's servers are shared, its tests read from them and change nothing.
 */
#include "app/connectors/postgres_import.hpp"

#include "support/database_server.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"
#include "core/warehouses/metadata_sql.hpp"
#include "platform/postgres_client.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace quav::app::connectors {
namespace {

using core::sources::PgConn;
using platform::PgTls;

// Two clusters on 127.0.0.1 asking for passwords: one with TLS by a test CA, one without TLS.
// The first holds pgbench's tables with foreign keys, a view, a materialized view and a
// plpgsql function.
class PostgresImport : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The servers are released into raw static
    // pointers and live until TearDownTestSuite deletes them.
    static void SetUpTestSuite() {
        std::string why;
        tls_ = checks::DatabaseServer::start(checks::Engine::postgresql, &why, {.tcp = true, .tls = true}).release();
        // Without a server the rest is skipped, and each test then fails in SetUp with a readable
        // message instead of on a null pointer.
        if (!tls_) return;
        plain_ = checks::DatabaseServer::start(checks::Engine::postgresql, &why, {.tcp = true, .tls = false}).release();
        tls_->fresh_database("bench");
        const auto loaded = tls_->tool("pgbench", "-i -q --foreign-keys bench");
        // Throwing makes the whole suite fail at once, since the tests mean nothing on a
        // half-filled database.
        if (!loaded.ok) throw std::runtime_error(loaded.output);
        // Each object backs an expectation below: the two views give "view definition" flows, and
        // credit touches pgbench_accounts and pgbench_history to give routine reads and writes.
        // Role u has the password "right", so signing in with "wrong" must be refused.
        const auto extra = tls_->run_script(
            "create view branch_totals as select b.bid, sum(a.abalance) as total from pgbench_branches b join "
            "pgbench_accounts a on a.bid = b.bid group by b.bid;\n"
            "create materialized view teller_counts as select bid, count(*) as tellers from pgbench_tellers group "
            "by bid;\n"
            "create function credit(account int, amount int) returns void language plpgsql as $$ begin update "
            "pgbench_accounts set abalance = abalance + amount where aid = account; insert into pgbench_history "
            "(tid, bid, aid, delta, mtime) select 1, bid, aid, amount, now() from pgbench_accounts where aid = "
            "account; end $$;\n"
            "create role u login password 'right';\n",
            "bench");
        if (!extra.ok) throw std::runtime_error(extra.output);
    }
    // Deleting a null pointer does nothing, so this also works when the servers did not start.
    static void TearDownTestSuite() {
        delete tls_;
        delete plain_;
        tls_ = plain_ = nullptr;
    }
    // import_postgres passes an empty extra_ca_file, so the test CA has to reach the client
    // through the environment instead.
    void SetUp() override {
        ASSERT_TRUE(tls_) << "PostgreSQL is not installed (scripts/setup installs it)";
        ::setenv("RUVEK_TEST_CA_FILE", tls_->ca_file().c_str(), 1);
    }
    // Removed after each test, so the variable does not leak into tests outside this fixture.
    void TearDown() override { ::unsetenv("RUVEK_TEST_CA_FILE"); }

    // The blanks around host, database and user are deliberate: every import through this helper
    // also checks that they are trimmed. The default "require" makes the connection depend on the
    // test CA.
    static PgConn bench(std::string tls = "require") {
        PgConn connection;
        connection.host = " localhost ";
        connection.port = tls_->port();
        connection.database = " bench";
        connection.user = "quav ";
        connection.password = base::Secret(std::string(checks::kTcpPassword));
        connection.tls = std::move(tls);
        return connection;
    }

    // Shared by the tests of the suite; null means the server is not running.
    static inline checks::DatabaseServer* tls_ = nullptr;
    static inline checks::DatabaseServer* plain_ = nullptr;
};

// The pointer leads into result.elements, so it holds only while that result lives unchanged. Null
// means no element has the id.
const core::model::Element* element(const core::merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.elements, id, &core::model::Element::id);
    return found == result.elements.end() ? nullptr : &*found;
}

// Evidence is matched as a part of the property's text, so a test can name the kind of proof
// without repeating all of it. A relationship without evidence never matches.
bool has_flow(const core::merge::ImportResult& result, std::string_view source, std::string_view target,
              std::string_view evidence) {
    return std::ranges::any_of(result.relationships, [&](const auto& r) {
        return r.source == source && r.target == target && r.properties.contains("evidence") &&
               r.properties.at("evidence").find(evidence) != std::string::npos;
    });
}

// The full read of a known database, with every statement this server version supports.
TEST_F(PostgresImport, ReadsPgbenchWithKeysViewsRoutinesAndNotes) {
    std::vector<std::string> progress;
    const auto read = import_postgres(bench(), [&](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(read.has_value()) << core::model::fmt_core_error(read.error());
    // Six is pgbench's four tables plus the view and the materialized view. Eight key columns are
    // three primary keys (aid, bid, tid) and five foreign keys: bid in accounts and in tellers,
    // and bid, tid and aid in history. Comparing the whole list also shows that no other note was
    // made, such as one about a missing TLS connection.
    EXPECT_EQ(read->warnings, (std::vector<std::string>{
                                  "Read 6 PostgreSQL tables and views, 8 key columns and 1 routine.",
                                  "Skipped last scans: not available before PostgreSQL 16 (this server runs 15)"}));
    EXPECT_EQ(progress.front(), "Connecting to PostgreSQL at localhost\u2026");
    EXPECT_EQ(progress[1], "Reading tables\u2026");
    // The skipped "last scans" statement adds no line, because the version check comes before its
    // progress call.
    EXPECT_EQ(progress.size(), 10U) << "connecting and nine statements, indexes and types among them";

    const auto& result = read->import;
    EXPECT_EQ(result.source, "postgres");
    // Ids are built from host, database and schema, here with the trimmed names: bench() passes "
    // localhost " and " bench".
    const std::string t = "sqlobj:localhost/bench.public.";
    EXPECT_EQ(element(result, "host:localhost")->kind, core::model::ElementKind::server);
    const auto* accounts = element(result, t + "pgbench_accounts");
    ASSERT_NE(accounts, nullptr);
    EXPECT_EQ(accounts->columns.front().name, "aid");
    // The first two columns of pgbench_accounts are aid, its primary key, and bid, which refers to
    // pgbench_branches.
    EXPECT_EQ(accounts->columns.front().key, "pk");
    EXPECT_EQ(accounts->columns[1].key, "fk");
    const auto reference = std::ranges::find_if(result.relationships, [&](const auto& r) {
        return r.source == t + "pgbench_tellers" && r.target == t + "pgbench_branches";
    });
    ASSERT_NE(reference, result.relationships.end());
    EXPECT_EQ(reference->kind, core::vocabulary::RelKind::references);
    EXPECT_TRUE(std::ranges::any_of(reference->properties, [](const auto& p) { return p.second == "bid>bid"; }));

    const auto* matview = element(result, t + "teller_counts");
    ASSERT_NE(matview, nullptr);
    // A materialized view is expected under the same technology as a plain one, with its columns
    // read as well.
    EXPECT_EQ(matview->technology, "PostgreSQL view");
    ASSERT_EQ(matview->columns.size(), 2U);
    EXPECT_EQ(matview->columns[1].name, "tellers");
    // Flows point the way data moves: from a table to the view built on it, from a table into the
    // routine that reads it, and from a routine to the table it writes.
    EXPECT_TRUE(has_flow(result, t + "pgbench_accounts", t + "branch_totals", "view definition"));
    EXPECT_TRUE(has_flow(result, t + "pgbench_tellers", t + "teller_counts", "view definition"));
    EXPECT_TRUE(has_flow(result, t + "credit", t + "pgbench_history", "routine writes"));
    EXPECT_TRUE(has_flow(result, t + "pgbench_accounts", t + "credit", "routine reads"));
    EXPECT_EQ(element(result, t + "credit")->kind, core::model::ElementKind::pipeline);
}

// Sends the Redshift statements to a plain PostgreSQL server. Those that name relations only
// Redshift has must fail, which exercises the path where an optional statement leaves a note and
// the read goes on.
TEST_F(PostgresImport, RedshiftSkipsWhatThisServerLacks) {
    auto connection = bench();
    connection.redshift = true;
    const auto read = import_postgres(connection, [](const std::string&) {});
    ASSERT_TRUE(read.has_value()) << core::model::fmt_core_error(read.error());
    // The summary and two skips. As the routines statement is one of the two, the summary names no
    // routines, unlike the PostgreSQL read of the same database.
    ASSERT_EQ(read->warnings.size(), 3U);
    EXPECT_EQ(read->warnings[0], "Read 6 Redshift tables and views, 8 key columns.") << read->warnings[0];
    EXPECT_EQ(read->warnings[1], "Skipped routines: relation \"pg_proc_info\" does not exist");
    EXPECT_EQ(read->warnings[2], "Skipped recent scans: relation \"stl_scan\" does not exist");
    EXPECT_EQ(read->import.source, "redshift");
    EXPECT_EQ(element(read->import, "host:localhost")->kind, core::model::ElementKind::data_warehouse);
}

// Three failures at different depths: refused by the server at sign-in, stopped before connecting,
// and refused for an unknown database.
TEST_F(PostgresImport, FailsWithTheServersOwnWordsAndSendsNothingWithoutAUser) {
    auto wrong = bench("disable");
    wrong.user = "u";
    wrong.password = base::Secret(std::string("wrong"));
    const auto refused = import_postgres(wrong, [](const std::string&) {});
    ASSERT_FALSE(refused.has_value());
    // The whole text is compared, so the server's words must arrive with nothing but the platform
    // name in front.
    EXPECT_EQ(core::model::fmt_core_error(refused.error()),
              "PostgreSQL: password authentication failed for user \"u\"");

    auto blank = bench();
    // Two blanks trim to nothing, so this counts as no user at all.
    blank.user = "  ";
    std::vector<std::string> progress;
    const auto empty = import_postgres(blank, [&](const std::string& text) { progress.push_back(text); });
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(core::model::fmt_core_error(empty.error()), "enter the host, database and user");
    // The first progress line comes just before connecting, so an empty list shows that the input
    // was turned down earlier.
    EXPECT_TRUE(progress.empty());

    auto no_database = bench();
    no_database.database = "missing";
    const auto missing = import_postgres(no_database, [](const std::string&) {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(core::model::fmt_core_error(missing.error()), "PostgreSQL: database \"missing\" does not exist");
}

// The password goes as entered: an empty one signs in with nothing, never with what PGPASSWORD
// or a password file hold for the same server and user.
TEST_F(PostgresImport, AnEmptyPasswordIsNotFilledInFromTheEnvironment) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("ruvek-pgpass-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "pgpass";
    // The fields are host, port, database, user and password, so this line offers the right
    // password for any connection.
    std::ofstream(file) << "*:*:*:*:" << checks::kTcpPassword << "\n";
    // libpq ignores a password file that group or others can read. Without these permissions the
    // PGPASSFILE case would pass even if the client did consult the file.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    struct Case {
        const char* variable;
        std::string value;
    };
    // Both places hold the correct password, so if the client looked at either one, the sign-in
    // would succeed and the expectation below would fail.
    const std::vector<Case> cases{{"PGPASSWORD", std::string(checks::kTcpPassword)}, {"PGPASSFILE", file.string()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        ::setenv(c.variable, c.value.c_str(), 1);
        auto empty = bench();
        empty.password = base::Secret(std::string());
        const auto refused = import_postgres(empty, [](const std::string&) {});
        // An explanation is not checked, only that the empty password did not sign in.
        EXPECT_FALSE(refused.has_value());
        ::unsetenv(c.variable);
    }
    std::filesystem::remove_all(folder);
}

// Drives the client directly instead of through import_postgres, because trust and the CA file
// have to vary from case to case.
TEST_F(PostgresImport, TlsModesVerifyUnlessTrustIsAsked) {
    struct Case {
        const char* what;
        bool tls_server;
        PgTls tls;
        bool trust;
        bool test_ca;
        bool connects;
        bool encrypted;
    };
    // The row to guard is prefer with an unknown CA: prefer may go without TLS when the server
    // offers none, as the later row shows, but a certificate that fails the check must end the
    // attempt instead of falling back to plain text.
    const std::vector<Case> cases{
        {"test CA", true, PgTls::require, false, true, true, true},
        {"unknown CA", true, PgTls::require, false, false, false, false},
        {"unknown CA, trusted", true, PgTls::require, true, false, true, true},
        {"prefer with TLS", true, PgTls::prefer, false, true, true, true},
        {"prefer, unknown CA: no plain fallback", true, PgTls::prefer, false, false, false, false},
        {"prefer without TLS", false, PgTls::prefer, false, true, true, false},
        {"require without TLS", false, PgTls::require, false, true, false, false},
        {"disable", true, PgTls::disable, false, false, true, false},
    };
    ::unsetenv("RUVEK_TEST_CA_FILE");
    // With the fixture's variable unset, extra_ca_file alone decides whether the client knows the
    // test CA.
    for (const auto& c : cases) {
        const auto& server = c.tls_server ? *tls_ : *plain_;
        // /dev/null reads as an empty file, so it adds no certificate and the server's CA stays
        // unknown.
        const std::string ca = c.test_ca ? tls_->ca_file().string() : "/dev/null";
        auto opened = platform::PgConnection::open({.host = "localhost",
                                                    .port = server.port(),
                                                    .database = "postgres",
                                                    .user = "quav",
                                                    .password = checks::kTcpPassword,
                                                    .tls = c.tls,
                                                    .trust = c.trust,
                                                    .application_name = "Ruvek",
                                                    .connect_timeout_seconds = 15,
                                                    .extra_ca_file = ca});
        // Compares in both directions, so a connection that should have been refused fails the
        // test as well.
        ASSERT_EQ(opened.has_value(), c.connects) << c.what << ": " << (opened ? "" : opened.error().text());
        // An expected refusal has no session to ask about encryption or name.
        if (!opened) continue;
        EXPECT_EQ((*opened)->encrypted(), c.encrypted) << c.what;
        // Asks the server for its own record of this session, which proves that the application
        // name arrived and was not merely set on the client.
        const auto name = (*opened)->query("select application_name from pg_stat_activity where pid = "
                                           "pg_backend_pid()");
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->rows, (std::vector<std::vector<std::string>>{{"Ruvek"}})) << c.what;
    }
}

// The setting is compared exactly, without trimming or ignoring case. "Disable", "disable " and an
// empty word therefore all require TLS, and a typing slip cannot turn encryption off.
TEST_F(PostgresImport, TlsWordsOtherThanTheExactTwoRequireTls) {
    // The server without TLS takes only the two exact words.
    for (const char* word : {"Disable", "disable ", "PREFER", "", "require", "verify-full", "disable", "prefer"}) {
        auto connection = bench(word);
        connection.port = plain_->port();
        // The bench database was created on the TLS server only, so another one has to be named
        // here.
        connection.database = "quav";
        const auto read = import_postgres(connection, [](const std::string&) {});
        // The string_view matters: comparing two const char pointers with == would compare
        // addresses, not letters.
        const bool plain = std::string_view(word) == "disable" || std::string_view(word) == "prefer";
        ASSERT_EQ(read.has_value(), plain) << word;
        // The refusal points at the setting that asked for TLS.
        if (!plain) {
            // This is the hint import_postgres appends when the client says the server does not
            // support SSL.
            EXPECT_NE(core::model::fmt_core_error(read.error()).find("set Encryption to \"prefer\" or \"disable\""),
                      std::string::npos)
                << core::model::fmt_core_error(read.error());
        }
    }
}

// What the user pastes from psql --csv, one result after another with blank lines between,
// gives the live import's elements.
TEST_F(PostgresImport, PastedPsqlResultsMatchTheLiveImport) {
    const auto live = import_postgres(bench(), [](const std::string&) {});
    ASSERT_TRUE(live.has_value());
    // The same script a user is given to run by hand, so the test covers its statements as well as
    // the reader.
    const std::string sql = core::warehouses::source_sql("PostgreSQL");
    std::string pasted;
    // Cuts the script into statements. The first starts after the newline found before "select";
    // each ends at ";\n", and adding 3 steps over those two characters and the newline of the
    // blank line between. The last statement leaves from past the end and stops the loop, so the
    // script must keep this layout.
    for (std::size_t from = sql.find("\nselect") + 1; from < sql.size();) {
        const auto end = sql.find(";\n", from);
        try {
            pasted += tls_->csv(sql.substr(from, end - from), "bench") + "\n";
        } catch (const std::runtime_error&) {
            // last scans: this server has no last_seq_scan
        }
        from = end + 3;
    }
    const auto read = core::warehouses::import_pasted_warehouse("PostgreSQL", "localhost", "bench", pasted);
    ASSERT_TRUE(read.has_value()) << core::model::fmt_core_error(read.error());
    // Only the summaries are compared, because the live read also carries the note on last scans,
    // which the pasted text has no means to produce.
    EXPECT_EQ(read->warnings.front(), live->warnings.front());
    // Equality covers order and every field, so the two ways of reading must agree entirely.
    EXPECT_EQ(read->import.elements, live->import.elements);
    // The materialized view's definition is pasted too, so its flow is there as well.
    EXPECT_TRUE(has_flow(read->import, "sqlobj:localhost/bench.public.pgbench_tellers",
                         "sqlobj:localhost/bench.public.teller_counts", "view definition"));
    EXPECT_EQ(read->import.relationships, live->import.relationships);
}

// Runs the MySQL statements on a MariaDB server of its own, outside the fixture. The exact counts
// are what prove that system schemas stay out, since their tables would raise them.
TEST(MariadbPasted, MysqlQueriesReadOnlyTheUsersSchemas) {
    std::string why;
    auto server = checks::DatabaseServer::start(checks::Engine::mariadb, &why);
    ASSERT_TRUE(server) << why;
    // The delimiter lines keep the client from ending the procedure at the semicolon inside its
    // body.
    const auto made = server->run_script(
        "create table customers (id int primary key, name varchar(50));\n"
        "create table orders (id int primary key, customer_id int, foreign key (customer_id) references "
        "customers(id));\n"
        "create view big_orders as select o.id from orders o join customers c on c.id = o.customer_id;\n"
        "delimiter //\n"
        "create procedure archive() begin insert into orders select * from orders; end//\n"
        "delimiter ;\n");
    ASSERT_TRUE(made.ok) << made.output;
    const std::string sql = core::warehouses::source_sql("MySQL");
    std::string pasted;
    for (std::size_t from = sql.find("\nselect") + 1; from < sql.size();) {
        const auto end = sql.find(";\n", from);
        // The cut leaves the semicolon out, so it is put back for the client to run the statement.
        pasted += server->batch(sql.substr(from, end - from) + ";") + "\n";
        from = end + 3;
    }
    const auto read = core::warehouses::import_pasted_warehouse("MySQL", "db01", "", pasted);
    ASSERT_TRUE(read.has_value()) << core::model::fmt_core_error(read.error());
    // Three tables and views are customers, orders and big_orders; three key columns are the two
    // ids and customer_id; the routine is archive.
    EXPECT_EQ(read->warnings, std::vector<std::string>{"Read 3 MySQL tables and views, 3 key columns and 1 routine."});
    // The import is given no database name, and the id shows quav in both the database and the
    // schema place.
    EXPECT_NE(element(read->import, "sqlobj:db01/quav.quav.orders"), nullptr);
    EXPECT_TRUE(has_flow(read->import, "sqlobj:db01/quav.quav.orders", "sqlobj:db01/quav.quav.big_orders",
                         "view definition"));
}

TEST(PlainConnectionNote, OnlyForPlainTextOffThisMachine) {
    const std::vector<std::tuple<const char*, bool, bool>> cases{
        {"db.example.com", false, true}, {"10.0.0.5", false, true}, {"db.example.com", true, false},
        {"localhost", false, false},     {"127.0.0.1", false, false}, {"::1", false, false},
        {"/var/run/postgresql", false, false},
    };
    for (const auto& [host, encrypted, note] : cases)
        EXPECT_EQ(plain_connection_note_needed(host, encrypted), note) << host << encrypted;
}

// A server that takes the connection and never answers: the attempt ends at the time limit.
TEST(PostgresImportTimeout, SilentListenerFailsAtTheLimit) {
    // Nothing ever accepts on this socket. The kernel completes the TCP connection from the listen
    // queue, so the client gets through and then waits for an answer that does not come.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    // The port was left at zero, so bind took a free one; it is read back here for the connection
    // below.
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    PgConn connection;
    connection.host = "127.0.0.1";
    connection.port = ntohs(address.sin_port);
    connection.database = "d";
    connection.user = "u";
    connection.tls = "disable";
    // import_postgres sets a limit of 15 seconds, so this test takes about that long.
    const auto read = import_postgres(connection, [](const std::string&) {});
    ::close(fd);
    ASSERT_FALSE(read.has_value());
    const auto text = core::model::fmt_core_error(read.error());
    // Checks only the platform name at the start and the client's closing words, as the text
    // between them may vary with host and port.
    EXPECT_TRUE(text.starts_with("PostgreSQL: ") && text.ends_with("timeout expired")) << text;
}

} // namespace
} // namespace quav::app::connectors
