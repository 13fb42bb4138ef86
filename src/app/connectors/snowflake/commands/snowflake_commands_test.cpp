// The Snowflake commands through the dispatcher: pasted results merged or refused with the
// document untouched, and a scan and a listing against a replaying account on 127.0.0.1 that
// remember the connection and report the mapping step last.
#include "app/connectors/snowflake/commands/snowflake_commands.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/connectors/snowflake/snowflake_state.hpp"
#include "app/connectors/snowflake/snowflake_test_support.hpp"
#include "app/review_switch.hpp"
#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

using connectors::snowflake::testing::result_set;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;
using testing::App;
using testing::call;
using Json = nlohmann::json;

// The tests share one server, started before the first and deleted after the last. What they
// assert about requests therefore depends on the log being cleared before each test.
class SnowflakeCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new ReplayServer(ReplayServer::Scheme::http); }
    static void TearDownTestSuite() { delete server_; }
    void SetUp() override {
        server_->clear_log();
        set_review_switch(core::draft::ReviewSyncs::off);
    }
    // The server's own origin stands as the account, which keeps the client's requests on this
    // machine. The token is a distinctive text, so the tests can search replies and events for it.
    static Json connection() { return {{"account", server_->origin()}, {"token", "pat-secret"}, {"role", "ANALYST"}}; }

    static ReplayServer* server_;
};

ReplayServer* SnowflakeCommands::server_ = nullptr;

// Both halves use the same app: the refused paste comes first, so the untouched document can be
// checked before the second paste changes it.
TEST_F(SnowflakeCommands, PastedResultsMergeOrLeaveTheDocumentAlone) {
    App app;
    // The header row is well formed, but its columns belong to none of the result kinds the error
    // text lists.
    const auto refused = call(app.dispatcher, "snowflake_import_text",
                              Json{{"account", "xy12345"}, {"text", "name\tpredecessors\tschedule\nT\t\t\n"}}.dump());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body,
              "no Snowflake results recognised; paste INFORMATION_SCHEMA.COLUMNS / TABLES, OBJECT_DEPENDENCIES or "
              "ACCESS_HISTORY results with their header row");
    EXPECT_FALSE(app.states.document.lock()->dirty);

    // Two blocks separated by a blank line: a table listing that is recognised, and one with the
    // single column ODD that is not. The second must cost a warning and not the whole paste.
    const std::string text =
        "TABLE_CATALOG\tTABLE_SCHEMA\tTABLE_NAME\tTABLE_TYPE\nSALES\tPUBLIC\tORDERS\tBASE TABLE\n\n"
        "ODD\n1\n";
    // The account is blank here, and the paste is still accepted. The element's id below then has
    // "snowflake" in the account's place, and SALES.PUBLIC.ORDERS appears in lower case.
    const auto merged = call(app.dispatcher, "snowflake_import_text", Json{{"account", " "}, {"text", text}}.dump());
    ASSERT_TRUE(merged.ok) << merged.body;
    const auto reply = Json::parse(merged.body);
    EXPECT_EQ(reply["stats"]["warnings"], Json::array({"Skipped a block with columns ODD"}));
    const auto& elements = reply["snapshot"]["model"]["elements"];
    EXPECT_TRUE(std::ranges::any_of(elements, [](const Json& element) {
        return element["id"] == "sqlobj:snowflake.snowflakecomputing.com/sales.public.orders";
    }));
}

// Lists first and scans second with one app, then tries an account that cannot be reached.
TEST_F(SnowflakeCommands, ScanAndListingRememberTheConnection) {
    App app;
    app::testing::RecordingDoor door;
    app.app.attach(door);
    // Replies are used in order: the listing takes the database names, and the table rows are
    // there for the scan that follows.
    server_->script_sequence("/api/v2/statements",
                             {{.body = result_set({"name"}, {{"SALES"}, {"SNOWFLAKE"}, {"DEV"}})},
                              {.body = result_set({"table_catalog", "table_schema", "table_name", "table_type"},
                                                  {{"SALES", "PUBLIC", "ORDERS", "BASE TABLE"}})},
                              {.body = result_set({"name"}, Json::array())}});
    const auto listed = call(app.dispatcher, "snowflake_databases", Json{{"connection", connection()}}.dump());
    ASSERT_TRUE(listed.ok) << listed.body;
    // Three names went in and two come out: SNOWFLAKE is left out, and the others are sorted.
    EXPECT_EQ(Json::parse(listed.body), Json::array({"DEV", "SALES"}));
    EXPECT_TRUE(core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(app.states)));
    // Forgets the connection the listing stored, so that the check after the scan can only pass if
    // the scan stored it again.
    core::snowflake::snowflake_disconnect(connectors::snowflake::snowflake_state(app.states));

    const auto scanned =
        call(app.dispatcher, "snowflake_scan",
             Json{{"connection", connection()},
                  {"options", {{"databases", {"SALES"}}, {"lineage_days", 0}, {"dependencies", false}}}}
                 .dump());
    // The door is declared after the app and so destroyed before it; it is detached ahead of the
    // next ASSERT, which may leave the test early.
    app.app.detach();
    ASSERT_TRUE(scanned.ok) << scanned.body;
    const auto remembered =
        core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(app.states));
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->account, server_->origin());
    const auto log = door.log();
    // Has to be an ASSERT, since front() and back() on an empty log would be undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), R"(event connector-progress "Reading SALES…")");
    EXPECT_EQ(log.back(), R"(event connector-progress "Mapping tables, keys and lineage…")");
    // Counts the listing and the scan together, as the log was last cleared before the test began.
    EXPECT_EQ(server_->requests().size(), 8U);
    for (const auto& entry : log) EXPECT_EQ(entry.find("pat-secret"), std::string::npos);

    // A # starts the fragment of a URL, so this account cannot be a host name. The scan has to
    // fail without the token in its error, and the count staying at 8 shows that the server was
    // not contacted.
    const auto unreachable =
        call(app.dispatcher, "snowflake_scan",
             Json{{"connection", {{"account", "evil.example#"}, {"token", "pat-secret"}}}, {"options", Json::object()}}
                 .dump());
    EXPECT_FALSE(unreachable.ok);
    EXPECT_EQ(unreachable.body.find("pat-secret"), std::string::npos);
    EXPECT_EQ(server_->requests().size(), 8U);
}

} // namespace
} // namespace quav::app::commands
