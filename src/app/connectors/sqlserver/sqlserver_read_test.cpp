/*
 * Drives the SQL Server connector and the scan's read over real sockets against replay servers
 * that answer statements with scripted replies. A test scripts its replies by statement text,
 * connects through the listing call or a client it opens itself, then checks both what came back
 * and what the server recorded: pre-logins, logins and statements. The servers live for the whole
 * suite, so their records grow from test to test; checks use either a count taken beforehand or
 * the last entry. The scan tests also pass the catalogue read through the mapping, so that ids,
 * lineage and views are checked end to end. The server key is tested last, without a connection.
 */
#include "app/connectors/sqlserver/sqlserver_read.hpp"

#include "support/tds_replay_server.hpp"
#include "app/connectors/sqlserver/sqlserver_connection.hpp"
#include "core/sqlserver/sqlserver_catalog.hpp"
#include "core/sqlserver/sqlserver_mapping.hpp"
#include "base/child_process.hpp"
#include "platform/replay_server_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quav::app::connectors::sqlserver {
namespace {

using checks::TdsColumn;
using checks::TdsEncryption;
using checks::TdsReplayServer;
using checks::TdsReply;
using checks::TdsResultSet;
using checks::TdsType;
using core::sqlserver::SqlAuth;
using core::sqlserver::Connection;

// Replies are found by statement text, so this and kNames must stay the same as what the connector
// sends. If the connector's wording changes, the scripted reply is no longer found and the listing
// tests fail.
constexpr std::string_view kVersion = "SELECT CAST(SERVERPROPERTY('ProductVersion') AS NVARCHAR(50)) + ' ' + "
                                      "CAST(SERVERPROPERTY('Edition') AS NVARCHAR(100))";
constexpr std::string_view kNames =
    "SELECT name FROM sys.databases WHERE state = 0 AND name NOT IN ('master','tempdb','model','msdb') ORDER BY name";

// Builds a reply of one result set whose columns are all text. A nullopt cell stands for NULL, and
// an empty list of values gives a result set with columns and no rows, which differs from a reply
// with no result set at all.
TdsReply rows(std::vector<std::string> names, std::vector<std::vector<std::optional<std::string>>> values) {
    return TdsReply{.results = {checks::tds_texts(std::move(names), std::move(values))}};
}

// A reply that is a server error and carries no rows. The message matters to the tests, which
// expect it back word for word behind "SQL Server: ".
TdsReply refused(std::string message) { return TdsReply{.error = std::move(message), .error_number = 297}; }

// The suite shares one set of certificates and four servers that differ only in how they answer
// the encryption question. A reply stays scripted on its server until another for the same
// statement replaces it, so each test sets the replies it depends on.
class SqlServerConnection : public ::testing::Test {
protected:
    // With no valid certificates this returns early and leaves the servers null. SetUp then fails
    // each test with a message instead of letting it dereference a null server.
    static void SetUpTestSuite() {
        certificates_ = new platform::testing::TestCertificates();
        if (!certificates_->valid()) return;
        server_ = new TdsReplayServer({.certificate_file = certificates_->certificate_file(),
                                       .key_file = certificates_->key_file()});
        // Given no certificate, this server cannot offer TLS and stands for one without
        // encryption.
        plain_ = new TdsReplayServer({});
        login_only_ = new TdsReplayServer({.certificate_file = certificates_->certificate_file(),
                                           .key_file = certificates_->key_file(),
                                           .encryption = TdsEncryption::off});
        requiring_ = new TdsReplayServer({.certificate_file = certificates_->certificate_file(),
                                          .key_file = certificates_->key_file(),
                                          .encryption = TdsEncryption::required});
    }
    // The servers go before the certificates, whose files they were started with. Deleting null is
    // harmless, so this also works after a set-up that returned early.
    static void TearDownTestSuite() {
        delete server_;
        delete plain_;
        delete login_only_;
        delete requiring_;
        delete certificates_;
        server_ = plain_ = login_only_ = requiring_ = nullptr;
        certificates_ = nullptr;
    }
    // The variable is set anew for each test because one of them removes it half-way to make the
    // certificate's signer unknown. It has to be in place before a test connects.
    void SetUp() override {
        // openssl and the TDS server come with scripts/setup: a server that cannot start fails.
        ASSERT_TRUE(server_ && server_->running()) << "openssl could not make the test certificates";
        ::setenv("RUVEK_TEST_CA_FILE", certificates_->ca_file().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("RUVEK_TEST_CA_FILE"); }

    // The port is part of the server text because each replay server has its own. The default
    // password is the one the servers accept; passing another gives a login that is sent and then
    // refused.
    static Connection login(const TdsReplayServer& server, std::string password = "S3cret!pw") {
        Connection connection;
        connection.server = "tcp:127.0.0.1," + std::to_string(server.port());
        connection.auth.variant = SqlAuth::SqlLogin{.user = "scanner", .password = base::Secret(std::move(password))};
        return connection;
    }

    static inline platform::testing::TestCertificates* certificates_ = nullptr;
    static inline TdsReplayServer* server_ = nullptr;
    static inline TdsReplayServer* plain_ = nullptr;
    static inline TdsReplayServer* login_only_ = nullptr; // ENCRYPT_OFF: TLS for the login alone
    static inline TdsReplayServer* requiring_ = nullptr;  // ENCRYPT_REQ
};

// Debian's tsql, a client that shares none of the connector's code above the library, reads the
// replay over TLS: the server speaks TDS as a client expects it, not only as our connector does.
TEST_F(SqlServerConnection, DebianTsqlReadsTheReplay) {
    server_->reply("SELECT tsql", rows({"greeting"}, {{"hello from the replay"}}));
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("tsql-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto conf = folder / "freetds.conf";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // tsql is started and reads the file.
    std::ofstream(conf) << "[replay]\nhost = 127.0.0.1\nport = " << server_->port()
                        << "\ntds version = 7.4\nencryption = require\n";
    // The input is a tsql session: `go` sends the batch and `quit` ends the program. The deadline
    // stops a handshake that hangs from blocking the suite.
    const auto run = base::run_child_process({.program = "tsql",
                                              .arguments = {"-S", "replay", "-U", "scanner", "-P", "S3cret!pw"},
                                              .set_environment = {{"FREETDSCONF", conf.string()}},
                                              .deadline = std::chrono::seconds(60),
                                              .input = std::string("SELECT tsql\ngo\nquit\n")});
    // Removed before the first assertion, so a failing run leaves no folder behind.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(run.has_value()) << "tsql could not run (scripts/setup installs freetds-bin): " << run.error().message();
    EXPECT_NE(run->output.find("hello from the replay"), std::string::npos) << run->output << run->error_output;
    EXPECT_EQ(server_->logins().back().user, "scanner");
}

// The listing signs in over TLS with the program's name and reads names whatever their script.
TEST_F(SqlServerConnection, ListsVersionAndUserDatabasesOverTls) {
    server_->reply(std::string(kVersion), rows({""}, {{"16.0.1000.6 Developer Edition (64-bit)"}}));
    // Four rows go in and three names come out: the NULL name is dropped, not listed as an empty
    // string, and the others keep the server's order.
    server_->reply(std::string(kNames), rows({"name"}, {{"Sales"}, {"Växjö"}, {std::nullopt}, {"日本"}}));
    const auto before = server_->logins().size();
    const auto listing = list_sqlserver_databases(login(*server_));
    ASSERT_TRUE(listing.has_value()) << core::model::fmt_core_error(listing.error());
    EXPECT_EQ(listing->version, "16.0.1000.6 Developer Edition (64-bit)");
    EXPECT_EQ(listing->databases, (std::vector<std::string>{"Sales", "Växjö", "日本"}));
    const auto logins = server_->logins();
    ASSERT_EQ(logins.size(), before + 1);
    EXPECT_EQ(logins.back().user, "scanner");
    EXPECT_EQ(logins.back().application, "Ruvek");
    EXPECT_TRUE(logins.back().password_matched);
    // The connection names no database, so the login asks for none and the server would choose its
    // default.
    EXPECT_TRUE(logins.back().database.empty());
}

// Each case fails the listing, but at a different stage. reaches_server tells whether a login
// should arrive: only the wrong password gets that far, while the sign-in kinds and keyword that
// are not supported are turned down before a connection is made.
TEST_F(SqlServerConnection, RefusalsBecomeConnectorErrors) {
    struct Case {
        std::string name;
        Connection connection;
        std::string starts_with;
        bool reaches_server;
    };
    Connection entra = login(*server_);
    entra.auth.variant = SqlAuth::Entra{};
    Connection cli = login(*server_);
    cli.auth.variant = SqlAuth::AzureCli{};
    Connection wrong_keyword = login(*server_);
    wrong_keyword.auth.variant =
        SqlAuth::ConnectionString{base::Secret(std::string("Server=127.0.0.1;User ID=scanner;Password=S3cret!pw;Pooling=no"))};
    // The same server and port under another name. The connection gets as far as the TLS
    // handshake, where the certificate does not match "localhost".
    Connection named_host = login(*server_);
    named_host.server = "localhost," + std::to_string(server_->port());
    const std::string refusal = "sign-in failed: Entra ID sign-in is not supported for SQL Server in this build; use a SQL login";
    std::vector<Case> cases;
    cases.push_back({"wrong password", login(*server_, "nope"), "SQL Server: Login failed for user 'scanner'.", true});
    cases.push_back({"entra", std::move(entra), refusal, false});
    cases.push_back({"azure cli", std::move(cli), refusal, false});
    cases.push_back({"unknown keyword", std::move(wrong_keyword),
                     "SQL Server: the connection string keyword `Pooling` is not supported", false});
    // Only the prefix is compared, as the rest of the text depends on how the handshake failure is
    // reported.
    cases.push_back({"certificate names another host", std::move(named_host), "SQL Server: ", false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto prelogins = server_->prelogins();
        const auto logins = server_->logins().size();
        const auto listing = list_sqlserver_databases(c.connection);
        ASSERT_FALSE(listing.has_value());
        EXPECT_TRUE(core::model::fmt_core_error(listing.error()).starts_with(c.starts_with))
            << core::model::fmt_core_error(listing.error());
        // No error may repeat the password, not even the keyword error, whose connection string
        // contains it.
        EXPECT_EQ(core::model::fmt_core_error(listing.error()).find("S3cret"), std::string::npos);
        EXPECT_EQ(server_->logins().size(), logins + (c.reaches_server ? 1 : 0));
        // The certificate is seen only after the pre-login, so this case can raise the pre-login
        // count without a login. For the others the count is exact: one more for the wrong
        // password, none for the cases refused locally.
        if (c.name != "certificate names another host") {
            EXPECT_EQ(server_->prelogins(), prelogins + (c.reaches_server ? 1 : 0));
        }
    }
}

// Without encryption, or with a certificate no trusted root signed, the login never leaves:
// the connection is refused before LOGIN7 unless the user chose to trust the certificate.
TEST_F(SqlServerConnection, TlsIsRequiredAndCheckedUnlessTrusted) {
    const auto before = plain_->logins().size();
    const auto plain = list_sqlserver_databases(login(*plain_));
    ASSERT_FALSE(plain.has_value());
    EXPECT_EQ(core::model::fmt_core_error(plain.error()),
              "SQL Server: 127.0.0.1 does not support encryption, which Ruvek requires; the sign-in "
              "was not sent to it");
    EXPECT_EQ(plain_->logins().size(), before);
    // At least one pre-login shows that the client did reach the server and gave up on its answer,
    // rather than failing to connect.
    EXPECT_GE(plain_->prelogins(), 1);

    ::unsetenv("RUVEK_TEST_CA_FILE");
    // These replies serve the trusted attempt further down. The attempt before it must fail
    // without a login, so it never asks for them.
    server_->reply(std::string(kVersion), rows({""}, {{"16"}}));
    server_->reply(std::string(kNames), rows({"name"}, {}));
    const auto logins = server_->logins().size();
    const auto unknown = list_sqlserver_databases(login(*server_));
    ASSERT_FALSE(unknown.has_value());
    EXPECT_TRUE(core::model::fmt_core_error(unknown.error()).starts_with("SQL Server: "))
        << core::model::fmt_core_error(unknown.error());
    EXPECT_EQ(server_->logins().size(), logins);

    auto trusted = login(*server_);
    // The signer is still unknown here, since the variable stays unset. The flag alone turns the
    // refusal into a connection.
    trusted.trust_server_certificate = true;
    const auto listing = list_sqlserver_databases(trusted);
    ASSERT_TRUE(listing.has_value()) << core::model::fmt_core_error(listing.error());
    // A server with no user databases is a successful listing with an empty list, not an error.
    EXPECT_TRUE(listing->databases.empty());
}

// A server (or anyone on the path) answering the pre-login with ENCRYPT_OFF gets the login in
// TLS and would get every statement and result in clear text after it: such a connection is
// refused, naming the server, before any batch leaves. ENCRYPT_ON and ENCRYPT_REQ both encrypt
// the whole connection and are served.
TEST_F(SqlServerConnection, OnlyAWhollyEncryptedConnectionIsUsed) {
    struct Case {
        const char* what;
        TdsReplayServer* server;
        bool served;
    };
    const std::vector<Case> cases{
        {"ENCRYPT_ON", server_, true},
        {"ENCRYPT_REQ", requiring_, true},
        {"ENCRYPT_OFF", login_only_, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.server->reply(std::string(kVersion), rows({""}, {{"16"}}));
        c.server->reply(std::string(kNames), rows({"name"}, {{"Shop"}}));
        // Both counts are taken before connecting. For ENCRYPT_OFF the login count must rise by
        // one while the statement count stays put, which places the refusal between the login and
        // the first batch.
        const auto statements = c.server->statements().size();
        const auto logins = c.server->logins().size();
        const auto listing = list_sqlserver_databases(login(*c.server));
        // Checked for the refused case too: nothing may have reached the server in clear text,
        // whichever way the connection ended.
        EXPECT_EQ(c.server->clear_messages(), 0);
        EXPECT_EQ(c.server->logins().size(), logins + 1);
        if (c.served) {
            ASSERT_TRUE(listing.has_value()) << core::model::fmt_core_error(listing.error());
            EXPECT_EQ(listing->databases, std::vector<std::string>{"Shop"});
            // The names query comes last, after the version query.
            EXPECT_EQ(c.server->statements().back(), kNames);
            continue;
        }
        ASSERT_FALSE(listing.has_value());
        EXPECT_EQ(core::model::fmt_core_error(listing.error()),
                  "SQL Server: 127.0.0.1 agreed to encrypt the sign-in only, not the whole "
                  "connection; no statement was sent to it");
        EXPECT_EQ(c.server->statements().size(), statements);
    }
}

TEST_F(SqlServerConnection, ConnectionStringAndNamedInstance) {
    server_->reply(std::string(kVersion), rows({""}, {{"16"}}));
    server_->reply(std::string(kNames), rows({"name"}, {{"Shop"}}));
    Connection from_string;
    from_string.server = "ignored.invalid";
    // Covers the keyword synonyms Data Source, UID and PWD, and a password in single quotes, which
    // must be stripped before the login. The server field set above is not a host that could
    // answer, so success shows that the string's server was used.
    from_string.auth.variant = SqlAuth::ConnectionString{base::Secret(
        "Data Source=tcp:127.0.0.1," + std::to_string(server_->port()) +
        ";UID=scanner;PWD='S3cret!pw';Initial Catalog=Shop;Application Name=Other")};
    const auto listing = list_sqlserver_databases(from_string);
    ASSERT_TRUE(listing.has_value()) << core::model::fmt_core_error(listing.error());
    // The string asks for another application name, but the login still carries the program's own.
    // Its Initial Catalog, in contrast, is passed on.
    EXPECT_EQ(server_->logins().back().application, "Ruvek");
    EXPECT_EQ(server_->logins().back().database, "Shop");

    // SQL Browser's port is fixed, so only this test's own server answers on it, and only
    // while it runs: tests run in parallel processes.
    TdsReplayServer instance_server({.certificate_file = certificates_->certificate_file(),
                                     .key_file = certificates_->key_file(),
                                     .instance = "REPLAY1"});
    ASSERT_TRUE(instance_server.browser_running()) << "UDP 127.0.0.1:1434 stayed taken for a minute";
    instance_server.reply(std::string(kVersion), rows({""}, {{"16"}}));
    instance_server.reply(std::string(kNames), rows({"name"}, {{"Shop"}}));
    auto named = login(instance_server);
    // The port that login() wrote is replaced by an instance name, so the client can learn the
    // port only by asking SQL Browser.
    named.server = "127.0.0.1\\REPLAY1";
    const auto by_instance = list_sqlserver_databases(named);
    ASSERT_TRUE(by_instance.has_value()) << core::model::fmt_core_error(by_instance.error());
    EXPECT_GT(instance_server.browser_requests(), 0);
}

// The names query has a good reply ready, so the failure can come only from the version query.
// That the version query is also the last statement recorded shows the listing stops at once and
// does not return names without a version.
TEST_F(SqlServerConnection, FailedVersionQueryFailsTheListing) {
    server_->reply(std::string(kVersion), refused("VIEW SERVER STATE permission was denied"));
    server_->reply(std::string(kNames), rows({"name"}, {{"Shop"}}));
    const auto listing = list_sqlserver_databases(login(*server_));
    ASSERT_FALSE(listing.has_value());
    EXPECT_EQ(core::model::fmt_core_error(listing.error()), "SQL Server: VIEW SERVER STATE permission was denied");
    const auto statements = server_->statements();
    EXPECT_EQ(statements.back(), kVersion);
}

// Character data as text, NULLs and other types absent, the first result set only; a server
// error is the call's error and the connection stays usable.
TEST_F(SqlServerConnection, QueryRowsKeepTheFirstResultSetsCharacterCells) {
    // The integer 7 comes back as absent because its column is not character data, while the empty
    // string stays an empty string and is not confused with NULL. The second row checks NULL in
    // each of the three column types.
    TdsResultSet first{.columns = {{"a", TdsType::nvarchar}, {"b", TdsType::integer}, {"c", TdsType::nvarchar_max}},
                       .rows = {{"x", "7", ""}, {std::nullopt, std::nullopt, std::nullopt}}};
    // The second result set must leave no trace: two rows are expected, not three.
    server_->reply("SELECT two", TdsReply{.results = {first, checks::tds_texts({"z"}, {{"second"}})}});
    server_->reply("SELECT broken", TdsReply{.error = std::string("Invalid object name 'nowhere'.")});
    server_->reply("SET NOCOUNT ON", TdsReply{});
    auto client = sqlserver_connect(login(*server_));
    ASSERT_TRUE(client.has_value()) << core::model::fmt_core_error(client.error());
    const auto two = sqlserver_query_rows(**client, "SELECT two");
    ASSERT_TRUE(two.has_value());
    ASSERT_EQ(two->size(), 2U);
    EXPECT_EQ((*two)[0].cells(), (base::StatementRow{"x", std::nullopt, ""}));
    EXPECT_EQ((*two)[1].cells(), (base::StatementRow{std::nullopt, std::nullopt, std::nullopt}));
    const auto broken = sqlserver_query_rows(**client, "SELECT broken");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(core::model::fmt_core_error(broken.error()), "SQL Server: Invalid object name 'nowhere'.");
    // Sent on the client that has just received an error, this shows the connection still works. A
    // statement without a result set gives an empty list, not a failure.
    const auto none = sqlserver_query_rows(**client, "SET NOCOUNT ON");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

// Read in binary so the byte count is that of the file on disk. A missing file gives an empty
// string, which the caller's size check catches.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/sqlserver/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the first relationship with exactly these two ids, or null. The pointer refers into the
// result passed in, so the result must outlive it.
const core::merge::ImportRelationship* link(const core::merge::ImportResult& result, std::string_view source,
                                            std::string_view target) {
    const auto found = std::ranges::find_if(
        result.relationships, [&](const auto& r) { return r.source == source && r.target == target; });
    return found == result.relationships.end() ? nullptr : &*found;
}

// Every catalogue statement of a database answered with an empty result set of its shape.
void empty_catalogue(TdsReplayServer& server, const std::string& database) {
    // A later reply for the same statement replaces this one, so tests call this first and then
    // script the few statements they care about. Called afterwards, it would wipe their rows.
    for (const auto& statement : core::sqlserver::sqlserver_catalog_queries(database))
        server.reply(statement.sql, rows({"a"}, {}));
    server.reply(core::sqlserver::sqlserver_usage_query(database), rows({"a"}, {}));
}

// A procedure of 6,816 characters arrives whole: the archive table it reads past the first
// 4,096 bytes is in the lineage, noted with its line.
TEST_F(SqlServerConnection, LongDefinitionsArriveWhole) {
    const std::string definition = fixture("GetCityUpdates.sql");
    // Guards the test's premise: the text must be longer than 4,096 bytes, and its lines must be
    // unchanged for the line number checked at the end to hold.
    ASSERT_EQ(definition.size(), 6816U);
    const std::string database = "WideWorldImporters";
    empty_catalogue(*server_, database);
    const auto statements = core::sqlserver::sqlserver_catalog_queries(database);
    // Catalogue statements are picked by position: 0 lists objects, 3 foreign keys and 4 module
    // definitions. Reordering the list of queries would send these rows to the wrong part of the
    // catalogue.
    server_->reply(statements[0].sql, rows({"s", "o", "t", "d"}, {{"Integration", "GetCityUpdates", "SQL_STORED_PROCEDURE",
                                                                    std::nullopt}}));
    TdsResultSet modules{.columns = {{"s", TdsType::nvarchar}, {"o", TdsType::nvarchar}, {"t", TdsType::nvarchar},
                                     {"definition", TdsType::nvarchar_max}},
                         .rows = {{"Integration", "GetCityUpdates", "SQL_STORED_PROCEDURE", definition}}};
    server_->reply(statements[4].sql, TdsReply{.results = {modules}});
    // Whatever has no reply of its own, such as the linked servers or the uptime, is refused. The
    // read goes on regardless, so the test scripts only what it checks.
    server_->otherwise(refused("not recorded"));
    auto client = sqlserver_connect(login(*server_));
    ASSERT_TRUE(client.has_value());
    const auto catalog = read_sqlserver_catalog(**client, "replay", {.databases = {database}, .include_agent_jobs = false},
                                                [](const std::string&) {});
    ASSERT_EQ(catalog.databases.size(), 1U);
    ASSERT_EQ(catalog.databases[0].modules.size(), 1U);
    // Cell 3 is the definition, after schema, name and type. Comparing the whole text finds a cut
    // or a damaged character anywhere in it.
    EXPECT_EQ(catalog.databases[0].modules[0][3], definition);
    const auto result = core::sqlserver::map_sqlserver_catalog(catalog, {});
    const auto* archive = link(result, "sqlobj:replay/wideworldimporters.application.cities_archive",
                               "sqlobj:replay/wideworldimporters.integration.getcityupdates");
    ASSERT_NE(archive, nullptr);
    // The evidence is database, schema and object as written, then the line of the reference, here
    // 125. The ids above are lower-cased, but this text keeps its case.
    EXPECT_EQ(archive->properties.at("lineage.evidence"), "WideWorldImporters.Integration.GetCityUpdates:125");
}

// Two databases, usage refused on one, SQL Agent refused once, the time zone from its second
// statement: every statement in order, the warnings, the events and the views.
TEST_F(SqlServerConnection, ScanReadsInOrderAndDegradesOptionalReads) {
    server_->otherwise(refused("not recorded"));
    server_->reply("SELECT name, data_source FROM sys.servers WHERE is_linked = 1", rows({"n", "d"}, {{"CRM", "crm01,1433"}}));
    for (const std::string database : {"Sales", "Ops"}) empty_catalogue(*server_, database);
    const auto sales = core::sqlserver::sqlserver_catalog_queries("Sales");
    server_->reply(sales[0].sql, rows({"s", "o", "t", "d"}, {{"dbo", "orders", "USER_TABLE", std::nullopt},
                                                             {"dbo", "customers", "USER_TABLE", std::nullopt}}));
    // One row per foreign key column: orders.cid points to customers.id. The two tables are
    // scripted as objects above, so the link has both its ends.
    server_->reply(sales[3].sql, rows({"a", "b", "c", "d", "e", "f"}, {{"dbo", "orders", "cid", "dbo", "customers", "id"}}));
    server_->reply(core::sqlserver::sqlserver_usage_query("Sales"), rows({"s", "t", "r", "l", "w"},
                                                                          {{"dbo", "orders", "3", "2026-01-02 03:04:05", std::nullopt}}));
    server_->reply(core::sqlserver::sqlserver_usage_query("Ops"),
                   refused("VIEW SERVER STATE permission was denied on object 'server', database 'master'."));
    // The padding is deliberate: " 12 " has to be read as the number 12.
    server_->reply("SELECT CAST(DATEDIFF(day, sqlserver_start_time, SYSDATETIME()) AS NVARCHAR(10)) FROM sys.dm_os_sys_info",
                   rows({"d"}, {{" 12 "}}));
    server_->reply("SELECT CURRENT_TIMEZONE_ID()", refused("'CURRENT_TIMEZONE_ID' is not a recognized built-in function name."));
    server_->reply("SELECT 'UTC' + DATENAME(TZOFFSET, SYSDATETIMEOFFSET())", rows({"z"}, {{"UTC+01:00"}}));

    auto client = sqlserver_connect(login(*server_));
    ASSERT_TRUE(client.has_value());
    // Connecting may send statements of its own, so the comparison starts from what the server had
    // recorded by this point.
    const auto first = server_->statements().size();
    std::vector<std::string> events;
    // SQL Agent jobs are left at the option's default, which includes them, as the last expected
    // event shows.
    const auto catalog = read_sqlserver_catalog(**client, "db01\\inst1", {.databases = {"Sales", "Ops"}},
                                                [&](const std::string& text) { events.push_back(text); });
    const auto sent = server_->statements();
    // The expected order is linked servers, then for each database its catalogue statements
    // followed by its usage query, then the uptime. With n catalogue statements per database that
    // makes 1 + 2(n + 1) + 1 = 2n + 4 entries. Linked servers and uptime have no event of their
    // own.
    std::vector<std::string> expected{"SELECT name, data_source FROM sys.servers WHERE is_linked = 1"};
    std::vector<std::string> expected_events;
    for (const std::string database : {"Sales", "Ops"}) {
        for (const auto& statement : core::sqlserver::sqlserver_catalog_queries(database)) {
            expected.push_back(statement.sql);
            expected_events.push_back(database + ": reading " + statement.label + "…");
        }
        expected.push_back(core::sqlserver::sqlserver_usage_query(database));
        expected_events.push_back(database + ": reading when each table was last used…");
    }
    expected.push_back("SELECT CAST(DATEDIFF(day, sqlserver_start_time, SYSDATETIME()) AS NVARCHAR(10)) FROM sys.dm_os_sys_info");
    expected_events.emplace_back("Reading SQL Agent jobs…");
    // Must be an assertion, as the range built next would run past the end if fewer statements had
    // been sent. The four extra leave room for the SQL Agent and time zone statements, of which
    // only the last is compared.
    ASSERT_GE(sent.size(), first + expected.size() + 4);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(first),
                                       sent.begin() + static_cast<std::ptrdiff_t>(first + expected.size())),
              expected);
    EXPECT_EQ(sent.back(), "SELECT 'UTC' + DATENAME(TZOFFSET, SYSDATETIMEOFFSET())");
    EXPECT_EQ(events, expected_events);
    EXPECT_EQ(catalog.time_zone, "UTC+01:00");
    EXPECT_EQ(catalog.uptime_days, 12U);
    // Two warnings in all: one for the usage refused on Ops and one for SQL Agent as a whole. The
    // refused first time zone statement adds none, because the second one answered.
    EXPECT_EQ(catalog.warnings,
              (std::vector<std::string>{
                  "Ops: table usage unavailable; it needs VIEW SERVER STATE (SQL Server: VIEW SERVER STATE permission "
                  "was denied on object 'server', database 'master'.).",
                  "SQL Agent jobs not available (Azure SQL Database, or no access to msdb)."}));
    const auto result = core::sqlserver::map_sqlserver_catalog(catalog, {});
    // Ops is still a scope although its usage was refused, since its catalogue was read in full.
    // Ids are lower-cased and keep the instance's backslash, while the view id below has a hyphen
    // in its place.
    EXPECT_EQ(result.scope_ids, (std::vector<std::string>{"sqldb:db01\\inst1/sales", "sqldb:db01\\inst1/ops"}));
    EXPECT_TRUE(std::ranges::any_of(result.views, [](const auto& view) { return view.id == "view-sql-db01-inst1-sales-model"; }));
}

// A connection that dies mid-scan stops the read: one warning, nothing more sent, and the
// database it was reading is no root.
TEST_F(SqlServerConnection, ALostConnectionStopsTheScanWithOneWarning) {
    server_->otherwise(refused("not recorded"));
    server_->reply("SELECT name, data_source FROM sys.servers WHERE is_linked = 1", rows({"n", "d"}, {}));
    empty_catalogue(*server_, "Gone");
    const auto gone = core::sqlserver::sqlserver_catalog_queries("Gone");
    // The connection drops on the second catalogue statement, so the database is left half read.
    server_->reply(gone[1].sql, TdsReply{.drop_connection = true});
    auto client = sqlserver_connect(login(*server_));
    ASSERT_TRUE(client.has_value());
    const auto catalog =
        read_sqlserver_catalog(**client, "db01", {.databases = {"Gone", "Never"}}, [](const std::string&) {});
    ASSERT_EQ(catalog.warnings.size(), 1U);
    EXPECT_TRUE(catalog.warnings[0].starts_with("Lost the connection to SQL Server (SQL Server: ")) << catalog.warnings[0];
    // Nothing follows the statement that died: not the rest of Gone, its usage query, the second
    // database or the uptime.
    EXPECT_EQ(server_->statements().back(), gone[1].sql);
    // The half-read database stays in the catalogue with what was read, and the one after it is
    // not added. The mapping then gives no scope id, so a partial read is not presented as the
    // database's full content.
    ASSERT_EQ(catalog.databases.size(), 1U);
    EXPECT_TRUE(core::sqlserver::map_sqlserver_catalog(catalog, {}).scope_ids.empty());
}

TEST(SqlServerServerKey, ConnectionStringServerOrTheServerText) {
    Connection connection;
    connection.server = "Fallback.corp,1433";
    // The key drops the "tcp:" prefix and the port and is lower-cased, so "tcp:Sql01,1433" becomes
    // "sql01". The string's server wins over the connection's own server text.
    connection.auth.variant =
        SqlAuth::ConnectionString{base::Secret(std::string("Data Source=tcp:Sql01,1433;Initial Catalog=x"))};
    EXPECT_EQ(sqlserver_server_key(connection), "sql01");
    // With no server keyword in the string, the connection's server text is used and normalised
    // the same way: "Fallback.corp,1433" gives "fallback.corp".
    connection.auth.variant = SqlAuth::ConnectionString{base::Secret(std::string("Initial Catalog=x"))};
    EXPECT_EQ(sqlserver_server_key(connection), "fallback.corp");
    // A quoted password that holds "Data Source=" keys nothing: no part of it reaches the model.
    connection.auth.variant = SqlAuth::ConnectionString{
        base::Secret(std::string("Password=\"Tr0ub;Data Source=leaked-part\";Server=127.0.0.1,1433;User ID=u"))};
    EXPECT_EQ(sqlserver_server_key(connection), "127.0.0.1");
    // For a sign-in without a connection string the server text is the only source. The instance
    // name stays in the key, so two instances on one host get different ids.
    connection.auth.variant = SqlAuth::Windows{};
    connection.server = "DB01\\Inst1";
    EXPECT_EQ(sqlserver_server_key(connection), "db01\\inst1");
}

} // namespace
} // namespace quav::app::connectors::sqlserver
