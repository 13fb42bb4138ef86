// A whole scan against a replaying account over HTTPS: the statements in order and byte for byte,
// the progress texts, a refused optional read, a statement Snowflake runs in the background, a
// result in gzip-packed partitions, and the model the mapping makes of it all.
#include "app/connectors/snowflake/snowflake_read.hpp"

#include "app/connectors/snowflake/snowflake_test_support.hpp"
#include "base/json/record.hpp"
#include "core/snowflake/snowflake_mapping.hpp"
#include "platform/replay_server_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace quav::app::connectors::snowflake {
namespace {

using core::snowflake::Connection;
using core::snowflake::ScanOptions;
using platform::testing::gzip_text;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;
using platform::testing::TestCertificates;
using testing::result_set;
using Json = nlohmann::json;

namespace sql = core::snowflake;

// Headings of the scripted table answers; each row lists its values in this order, with numbers
// written as texts.
const std::vector<std::string> kTables{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME",
                                       "TABLE_TYPE",    "COMMENT",      "ROW_COUNT"};
// Eleven headings, so a scripted column row needs eleven values, with nulls for what does not
// apply: a NUMBER has no character length, a DATE no precision.
const std::vector<std::string> kColumns{"TABLE_CATALOG",
                                        "TABLE_SCHEMA",
                                        "TABLE_NAME",
                                        "COLUMN_NAME",
                                        "ORDINAL_POSITION",
                                        "DATA_TYPE",
                                        "CHARACTER_MAXIMUM_LENGTH",
                                        "NUMERIC_PRECISION",
                                        "NUMERIC_SCALE",
                                        "IS_NULLABLE",
                                        "COMMENT"};

ScriptedReply ok(std::string body) { return {.body = std::move(body)}; }

// An answer without rows is still a read that worked: it adds an entry to the metadata and raises
// no warning.
std::string none() { return result_set({"NAME"}, Json::array()); }

// The statements of a scan of the databases so quoted, with every optional read, in the order sent.
std::vector<std::string> scan_statements(const std::vector<std::string>& quoted, const std::string& list,
                                         std::uint32_t days) {
    // Seven statements per database, then five for the account: two databases give 19, three give
    // 26.
    std::vector<std::string> statements;
    for (const auto& database : quoted)
        for (const auto& statement :
             {sql::tables_sql(database), sql::columns_sql(database), sql::imported_keys_sql(database),
              sql::primary_keys_sql(database), sql::procedures_sql(database), sql::tasks_sql(database),
              sql::dynamic_tables_sql(database)})
            statements.push_back(statement);
    // The task run statement is listed unconditionally, though a scan sends it only after seeing a
    // task, so a test using this list must script at least one task row. It also needs
    // dependencies on and more than zero days.
    for (const auto& statement :
         {sql::object_dependencies_sql(list), sql::column_ids_sql(list), sql::task_runs_sql(list),
          sql::access_history_sql(days, list), sql::table_usage_sql(days, list)})
        statements.push_back(statement);
    return statements;
}

// Points a connection at a local HTTPS replay server that answers from a script and logs what it
// receives, so the tests can check both the result and the exact requests.
class SnowflakeScan : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so broken certificates show up as
        // such and not as failed connections.
        ASSERT_TRUE(certificates_.valid());
        // The server's origin stands where a user's account would, which sends the client's
        // requests to the replay server.
        connection_.account = server_.origin();
        connection_.token = base::Secret(std::string("pat-secret"));
        connection_.role = "ANALYST";
    }
    SnowflakeSignIn sign_in() const {
        // The test certificates come from no public authority, so their own CA file is handed to
        // the client for the handshake.
        return {.poll_interval = std::chrono::milliseconds(500), .extra_ca_file = certificates_.ca_file()};
    }
    // The statements in the order they arrived. GET requests, which ask for a status or a
    // partition, carry no statement and are left out.
    std::vector<std::string> posted_statements() const {
        std::vector<std::string> statements;
        for (const auto& request : server_.requests())
            if (request.method == "POST") statements.push_back(Json::parse(request.body).at("statement"));
        return statements;
    }

    // Declared before the server, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse.
    TestCertificates certificates_;
    ReplayServer server_{ReplayServer::Scheme::https, &certificates_};
    Connection connection_;
};

// Runs a scan with no databases chosen and every optional read on, through a background statement,
// a partitioned result and one refusal, then compares the mapped model with a stored file.
TEST_F(SnowflakeScan, ListedAccountReadInOrder) {
    // One reply per posted statement, in sending order: the listing, seven for SALES, seven for
    // analytics and five for the account, 20 in all. An added or moved statement shifts the
    // replies after it. The listing's two system databases are dropped and the rest sorted, so
    // SALES is read first although analytics is listed first.
    std::vector<ScriptedReply> replies{
        ok(result_set({"created_on", "name", "owner"}, {{"x", "SNOWFLAKE", "ACCOUNTADMIN"},
                                                        {"x", "SNOWFLAKE_SAMPLE_DATA", "ACCOUNTADMIN"},
                                                        {"x", "analytics", "SYSADMIN"},
                                                        {"x", "SALES", "SYSADMIN"}})),
        // SALES
        ok(result_set(kTables, {{"SALES", "PUBLIC", "ORDERS", "BASE TABLE", "All orders", "42"},
                                {"SALES", "PUBLIC", "ORDER_LINES", "BASE TABLE", nullptr, "7"}})),
        ok(result_set(
            kColumns,
            {{"SALES", "PUBLIC", "ORDERS", "ORDER_ID", "1", "NUMBER", nullptr, "38", "0", "NO", nullptr},
             {"SALES", "PUBLIC", "ORDER_LINES", "ORDER_ID", "1", "NUMBER", nullptr, "38", "0", "NO", nullptr}})),
        ok(result_set({"pk_database_name", "pk_schema_name", "pk_table_name", "pk_column_name", "fk_database_name",
                       "fk_schema_name", "fk_table_name", "fk_column_name"},
                      {{"SALES", "PUBLIC", "ORDERS", "ORDER_ID", "SALES", "PUBLIC", "ORDER_LINES", "ORDER_ID"}})),
        ok(result_set({"database_name", "schema_name", "table_name", "column_name"},
                      {{"SALES", "PUBLIC", "ORDERS", "ORDER_ID"}})),
        ok(result_set(
            {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_LANGUAGE", "PROCEDURE_DEFINITION"},
            {{"SALES", "PUBLIC", "LOAD", "SQL", "insert into order_lines select * from orders"}})),
        ok(result_set({"name", "database_name", "schema_name", "schedule", "predecessors", "state", "definition"},
                      {{"NIGHTLY", "SALES", "PUBLIC", "USING CRON 0 2 * * * UTC", "[]", "started", "call load()"}})),
        ok(none()),
        // analytics: its tables run in the background, its columns come in three partitions.
        {.status = 202,
         .body =
             R"({"code":"333334","message":"Asynchronous execution in progress.","statementHandle":"h-tables","statementStatusUrl":"/api/v2/statements/h-tables"})"},
        ok(result_set(kColumns,
                      {{"analytics", "mart", "daily", "DAY", "1", "DATE", nullptr, nullptr, nullptr, "NO", nullptr}},
                      Json::array({{{"rowCount", 1}}, {{"rowCount", 1}}, {{"rowCount", 1}}}), "h-cols")),
        {.status = 422, .body = R"({"code":"002003","message":"SQL compilation error: Object does not exist."})"},
        ok(none()),
        ok(none()),
        ok(result_set({"name", "database_name", "schema_name", "schedule", "predecessors", "state", "definition"},
                      Json::array())),
        ok(none()),
        // account usage
        ok(result_set({"REFERENCED_DATABASE", "REFERENCED_SCHEMA", "REFERENCED_OBJECT_NAME", "REFERENCED_OBJECT_DOMAIN",
                       "REFERENCING_DATABASE", "REFERENCING_SCHEMA", "REFERENCING_OBJECT_NAME",
                       "REFERENCING_OBJECT_DOMAIN"},
                      {{"analytics", "mart", "daily", "TABLE", "analytics", "mart", "daily_v", "VIEW"}})),
        ok(result_set({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "COLUMN_ID", "TABLE_ID"},
                      {{"analytics", "mart", "daily", "DAY", "11", "5"}})),
        ok(result_set({"DATABASE_NAME", "SCHEMA_NAME", "NAME", "RUNS", "AVG_MINUTES"},
                      {{"SALES", "PUBLIC", "NIGHTLY", "30", "2.5"}})),
        ok(result_set({"SOURCE_OBJECT", "SOURCE_DOMAIN", "TARGET_OBJECT", "TARGET_DOMAIN", "QUERIES", "LAST_USER"},
                      {{"SALES.PUBLIC.ORDERS", "Table", "analytics.mart.daily", "Table", "12", "JANE"}})),
        ok(result_set({"OBJECT_NAME", "READS", "READERS", "LAST_READ", "LAST_WRITE"},
                      {{"SALES.PUBLIC.ORDERS", "40", "3", "2024-05-01 10:00:00.000 -0700", nullptr}})),
    };
    server_.script_sequence("/api/v2/statements", std::move(replies));
    // The background statement is finished at its first status request, so its rows arrive after a
    // single GET.
    server_.script("/api/v2/statements/h-tables",
                   ok(result_set(kTables, {{"analytics", "mart", "daily", "BASE TABLE", nullptr, "3"}})));
    // The first partition came with the POST's own answer, so only 1 and 2 are fetched. Each adds
    // one column to the table: EXTRA_1 at position 2 and EXTRA_2 at position 3.
    for (int partition : {1, 2})
        server_.script(fmt::format("/api/v2/statements/h-cols?partition={}", partition),
                       {.body = gzip_text(Json{
                            {"data",
                             {{"analytics", "mart", "daily", fmt::format("EXTRA_{}", partition),
                               std::to_string(partition + 1), "TEXT", "10", nullptr, nullptr, "YES",
                               nullptr}}}}.dump()),
                        .gzip = true});

    std::vector<std::string> progress;
    // Leaving the databases empty makes the scan list them itself, and 30 days turns on the two
    // history reads.
    auto metadata = read_snowflake_metadata(
        connection_, ScanOptions{.lineage_days = 30}, [&](const std::string& text) { progress.push_back(text); },
        sign_in());
    ASSERT_TRUE(metadata) << core::model::fmt_core_error(metadata.error());

    std::vector<std::string> expected{"show databases"};
    // The same names appear in two forms: in double quotes as identifiers, in single quotes as
    // texts of the account-wide list.
    for (auto& statement : scan_statements({"\"SALES\"", "\"analytics\""}, "'SALES','analytics'", 30))
        expected.push_back(std::move(statement));
    EXPECT_EQ(posted_statements(), expected);
    // One listing, 2 × 7 database statements and 5 account reads; the number is fixed here so that
    // the helper's own list cannot shrink unnoticed.
    ASSERT_EQ(expected.size(), 20U);
    // The listing and the reads go over the scan's one client: the account hears one handshake.
    EXPECT_EQ(server_.handshakes(), 1);

    // Status and partition requests have to carry the token as well, so the header is checked on
    // each request and not just on the posts.
    std::vector<std::string> targets;
    for (const auto& request : server_.requests()) {
        if (request.method == "GET") targets.push_back(request.target);
        EXPECT_EQ(request.headers.at("authorization"), "Bearer pat-secret");
    }
    // The order shows that a read is complete before the next starts: the tables' status is asked
    // for before the columns' partitions, and the partitions are fetched in ascending order.
    EXPECT_EQ(targets, (std::vector<std::string>{"/api/v2/statements/h-tables", "/api/v2/statements/h-cols?partition=1",
                                                 "/api/v2/statements/h-cols?partition=2"}));
    // Request 0 is the listing, so request 1 is the tables statement of SALES, which is also
    // expected[1]. The whole body is compared, so an extra key would fail too.
    const Json first_body = Json::parse(server_.requests().at(1).body);
    EXPECT_EQ(first_body, (Json{{"statement", expected[1]},
                                {"timeout", 300},
                                {"role", "ANALYST"},
                                {"parameters", {{"MULTI_STATEMENT_COUNT", "1"}}}}));

    // Five texts per database and five for the account make 15. The two key statements share one
    // text, while the listing and the dynamic tables have none.
    EXPECT_EQ(progress, (std::vector<std::string>{
                            "Reading SALES…", "Reading columns in SALES…", "Reading keys in SALES…",
                            "Reading procedures in SALES…", "Reading tasks in SALES…", "Reading analytics…",
                            "Reading columns in analytics…", "Reading keys in analytics…",
                            "Reading procedures in analytics…", "Reading tasks in analytics…",
                            "Reading object dependencies…", "Reading stable column ids…", "Reading task run times…",
                            "Reading 30 days of access history…", "Reading when each table was last used…"}));
    // Only the refused foreign keys leave a warning; the answers without rows do not. The text
    // joins the database's name, the kind of read and the error with Snowflake's own message.
    EXPECT_EQ(
        metadata->warnings,
        (std::vector<std::string>{
            "analytics: foreign keys unavailable (Snowflake 422: SQL compilation error: Object does not exist.)"}));
    // The recorded account is the host name the client derived, not the origin written in the
    // connection.
    EXPECT_EQ(metadata->account, "127.0.0.1:" + std::to_string(server_.port()) + ".snowflakecomputing.com");
    // Entry 1 is analytics: one row from the first partition and one from each of the two fetched
    // later.
    EXPECT_EQ(metadata->columns.at(1).rows.size(), 3U);
    // Two key answers from SALES but one from analytics, whose foreign keys were refused.
    EXPECT_EQ(metadata->keys.size(), 3U);
    EXPECT_EQ(metadata->usage_days, 30U);

    // The model the mapping makes of it, the account's port taken out so the file stays put.
    metadata->account = "127.0.0.1:4443.snowflakecomputing.com";
    const std::string golden_path = std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/snowflake/scan_result.json";
    // This mapping has to come first and leave the metadata whole, because the next one moves from
    // it; nothing may read the metadata after that.
    const std::string made =
        base::json::to_text(core::snowflake::map_snowflake_metadata(*metadata), base::json::Layout::pretty);
    // The mapping that lets go of each block as it goes makes the same model.
    EXPECT_EQ(base::json::to_text(core::snowflake::map_snowflake_metadata(std::move(*metadata)),
                                  base::json::Layout::pretty),
              made);
    // With the variable set, the file is rewritten before it is read back. The temporary stream
    // closes at the end of this statement, so the read below sees the full text and the comparison
    // then passes.
    if (std::getenv("RUVEK_WRITE_GOLDEN") != nullptr) std::ofstream(golden_path) << made << "\n";
    std::ifstream golden(golden_path);
    // A file that cannot be opened reads as empty text and fails the comparison. The extra
    // parentheses around the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string expected_text((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(made + "\n", expected_text);
}

// Database names are chosen by whoever can create a database; in every statement they stay
// inside their quotes by Snowflake's rules, where a backslash escapes the quote after it.
TEST_F(SnowflakeScan, DatabaseNamesNeverLeaveTheirQuotes) {
    // Each name tries another way out of its quotes: a trailing backslash before the closing
    // quote, a parenthesis and a comment mark that would cut a list short, and both kinds of quote
    // inside the name.
    const std::vector<std::string> names{R"(x\)", ") or 1=1 --", "it's \"q\""};
    std::vector<ScriptedReply> replies;
    for (std::size_t database = 0; database < names.size(); ++database) {
        for (int statement = 0; statement < 7; ++statement) {
            // Statement 5, counted from 0, is the tasks read. One task in the first database is
            // enough for the run time statement to be sent, which scan_statements expects.
            const bool tasks = statement == 5 && database == 0;
            replies.push_back(tasks ? ok(result_set({"name", "database_name", "schema_name"}, {{"T", "x", "P"}}))
                                    : ok(none()));
        }
    }
    // The account-wide reads, which makes 3 × 7 + 5 = 26 replies.
    for (int statement = 0; statement < 5; ++statement) replies.push_back(ok(none()));
    server_.script_sequence("/api/v2/statements", std::move(replies));
    // The empty progress callback has to be accepted. The names are given, so no listing is sent
    // and their order stays as written, although sorting would put the second one first.
    const auto metadata =
        read_snowflake_metadata(connection_, ScanOptions{.databases = names, .lineage_days = 7}, {}, sign_in());
    ASSERT_TRUE(metadata) << core::model::fmt_core_error(metadata.error());

    // Written out by hand rather than by the quoting under test.
    const std::string list = R"('x\\',') or 1=1 --','it''s "q"')";
    // Identifiers follow another rule than the list above: in double quotes a backslash is an
    // ordinary character and stays single, and only a double quote is doubled.
    const std::vector<std::string> quoted{R"("x\")", R"(") or 1=1 --")", R"("it's ""q""")"};
    EXPECT_EQ(posted_statements(), scan_statements(quoted, list, 7));
    // Whatever the account's own setting, each request may hold one statement only.
    for (const auto& request : server_.requests())
        EXPECT_EQ(Json::parse(request.body).at("parameters"), (Json{{"MULTI_STATEMENT_COUNT", "1"}}));
}

// Runs several short cases on one server: a required read that fails, optional reads switched off,
// an account without user databases, and background statements that cannot be followed to an end.
TEST_F(SnowflakeScan, RequiredReadsEndTheScanAndOptionsLimitIt) {
    // The tables of DEV succeed without rows, then its columns are refused; columns are a required
    // read, so the refusal ends the scan.
    server_.script_sequence(
        "/api/v2/statements",
        {ok(result_set(kTables, Json::array())),
         {.status = 403, .body = R"({"message":"Insufficient privileges to operate on database 'DEV'"})"}});
    const auto failed = read_snowflake_metadata(connection_, ScanOptions{.databases = {"DEV", "TEST"}}, {}, sign_in());
    ASSERT_FALSE(failed);
    // A 403 is reported as a sign-in error even when the token was accepted for the statement
    // before, with the message taken from the answer's body.
    EXPECT_EQ(core::model::fmt_core_error(failed.error()),
              "sign-in failed: Insufficient privileges to operate on database 'DEV'");
    // Neither the remaining statements of DEV nor any of TEST were sent.
    EXPECT_EQ(server_.requests().size(), 2U);

    server_.clear_log();
    // One scripted reply serves all seven statements of this scan.
    server_.script_sequence("/api/v2/statements", {ok(none())});
    // SNOWFLAKE is dropped from a listing but read when chosen by name. Zero days and dependencies
    // off leave just the seven statements of the database.
    const auto named = read_snowflake_metadata(
        connection_, ScanOptions{.databases = {"SNOWFLAKE"}, .lineage_days = 0, .dependencies = false}, {}, sign_in());
    ASSERT_TRUE(named);
    EXPECT_EQ(posted_statements().size(), 7U);
    EXPECT_EQ(posted_statements().front(), sql::tables_sql("\"SNOWFLAKE\""));
    EXPECT_FALSE(named->object_dependencies || named->column_ids || named->task_runs || named->access_history ||
                 named->table_usage || named->usage_days);

    server_.clear_log();
    // The listing's only database is filtered out, so the scan succeeds after one statement, even
    // with default options.
    server_.script_sequence("/api/v2/statements", {ok(result_set({"name"}, {{"SNOWFLAKE"}}))});
    const auto empty = read_snowflake_metadata(connection_, ScanOptions{}, {}, sign_in());
    ASSERT_TRUE(empty);
    EXPECT_EQ(posted_statements(), (std::vector<std::string>{"show databases"}));

    server_.clear_log();
    server_.script_sequence("/api/v2/statements", {{.status = 202, .body = R"({"statementHandle":"h"})"}});
    // A statement handle alone is not enough: the client needs the status address from the answer.
    EXPECT_EQ(core::model::fmt_core_error(snowflake_query(connection_, "select 1", sign_in()).error()),
              "no status URL");
    // Still running after 1200 status requests: given up at the 1201st wait, without a request.
    server_.clear_log();
    server_.script_sequence("/api/v2/statements",
                            {{.status = 202, .body = R"({"statementStatusUrl":"/api/v2/statements/slow"})"}});
    server_.script("/api/v2/statements/slow", {.status = 202, .body = R"({"statementStatusUrl":"/x"})"});
    auto quick = sign_in();
    // Without a pause between status requests, the 1200 rounds finish quickly.
    quick.poll_interval = std::chrono::milliseconds(0);
    EXPECT_EQ(core::model::fmt_core_error(snowflake_query(connection_, "select 1", quick).error()), "query timed out");
    // One POST and 1200 status requests.
    EXPECT_EQ(server_.requests().size(), 1201U);
    // A status address that would leave the account is not followed with the token.
    server_.script_sequence("/api/v2/statements",
                            {{.status = 202, .body = R"({"statementStatusUrl":"@evil.example/api/v2/statements/h"})"}});
    // Put straight after the account's address, a text starting with @ would make that address the
    // user part of the URL and what follows its host.
    EXPECT_EQ(core::model::fmt_core_error(snowflake_query(connection_, "select 1", sign_in()).error()),
              "no status URL");
}

} // namespace
} // namespace quav::app::connectors::snowflake
