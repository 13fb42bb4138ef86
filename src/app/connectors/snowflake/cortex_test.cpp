// Cortex Analyst and Cortex Agent questions through a local server that answers as an account's
// REST interface does, with the real Snowflake client in between.
#include "app/connectors/snowflake/cortex.hpp"
#include "base/json/full_value.hpp"

#include "app/connectors/snowflake/snowflake_test_support.hpp"
#include "base/json/parse.hpp"
#include "core/assist/cortex_replies.hpp"
#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::app::connectors::snowflake {
namespace {

using Json = nlohmann::json;
using core::model::fmt_core_error;
using platform::testing::ReplayServer;

// Each test gets a fixture of its own, and with it a new server with an empty request log, so
// positions and counts in the log start from zero without any clearing.
class CortexAccount : public ::testing::Test {
protected:
    CortexAccount() {
        core::snowflake::Connection made;
        // The port is known only once the server member has been built, which happens before this
        // constructor's body runs.
        made.account = fmt::format("http://127.0.0.1:{}", server.port());
        made.token = base::Secret(std::string("pat-secret"));
        connection = std::move(made);
    }
    // Lists the requests in the order they were logged, so one comparison checks the sequence and
    // also that nothing extra was sent.
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& request : server.requests()) out.push_back(request.method + " " + request.target);
        return out;
    }
    // Wraps the content items in the "message" object of an Analyst reply. Tests that ask more
    // than once call it again before each question.
    void analyst_says(const Json& content) {
        server.script("/api/v2/cortex/analyst/message", {.body = Json{{"message", {{"content", content}}}}.dump()});
    }

    ReplayServer server{ReplayServer::Scheme::http};
    std::optional<core::snowflake::Connection> connection;
};

// Builds rows of a number as text and a null: rows_from(40, 40) runs from "40" to "79". The null
// column lets a test see that an SQL null arrives as an empty optional and not as text.
Json rows_from(int first, int count) {
    Json rows = Json::array();
    for (int n = first; n < first + count; ++n) rows.push_back(Json::array({std::to_string(n), nullptr}));
    return rows;
}

// Covers the whole path: question, generated statement, a result in several partitions, and the
// cut at the row limit.
TEST_F(CortexAccount, AnalystRunsItsQueryAndKeepsTheFirstFiftyRowsOnly) {
    analyst_says(Json::array({{{"type", "text"}, {"text", "Orders by day."}},
                              {{"type", "sql"}, {"statement", "SELECT day, n FROM orders"}},
                              {{"type", "suggestions"}, {"suggestions", {"By week?"}}}}));
    // Announces 120 rows in three parts. The first 40 come with the statement's own reply and the
    // next 40 from partition 1, which makes 80, more than the 50 that are kept.
    const Json partitions = Json::array({{{"rowCount", 40}}, {{"rowCount", 40}}, {{"rowCount", 40}}});
    server.script("/api/v2/statements", {.body = testing::result_set({"DAY", "N"}, rows_from(0, 40), partitions)});
    server.script("/api/v2/statements/01b2-handle?partition=1",
                  {.body = Json{{"data", rows_from(40, 40)}}.dump()});
    // The spaces around the view's name are deliberate; a padded setting must still be accepted.
    const auto answer = cortex_analyst_ask(connection, " SALES.PUBLIC.ORDERS ", "Orders?");
    ASSERT_TRUE(answer) << fmt_core_error(answer.error());
    EXPECT_EQ(answer->source, "Cortex Analyst");
    EXPECT_EQ(answer->text, "Orders by day.");
    EXPECT_EQ(answer->columns, (std::vector<std::string>{"DAY", "N"}));
    // Stops the test here if the count is wrong, because the lines below index row 49 directly.
    ASSERT_EQ(answer->rows.size(), 50U);
    // Row 49 is the tenth row of the second partition, so this also shows that the partitions were
    // joined in order.
    EXPECT_EQ(answer->rows[49][0], "49");
    EXPECT_EQ(answer->rows[49][1], std::nullopt);
    EXPECT_EQ(answer->suggestions, (std::vector<std::string>{"By week?"}));
    // The third partition is never fetched: fifty rows were in after the second.
    EXPECT_EQ(targets(), (std::vector<std::string>{"POST /api/v2/cortex/analyst/message", "POST /api/v2/statements",
                                                   "GET /api/v2/statements/01b2-handle?partition=1"}));
    // Request 0 was the question; request 1 carries the statement, which must be passed on exactly
    // as Analyst wrote it.
    const auto statement = base::json::parse(server.requests().at(1).body).value();
    EXPECT_EQ(statement["statement"], "SELECT day, n FROM orders");
}

// The check reads as Snowflake does: each of these once passed as one read-only query.
TEST_F(CortexAccount, AnalystSqlThatWritesFailsTheQuestionAndIsNeverSent) {
    // Several of these hide a second statement behind quoting. In the one with $$, a reader that
    // does not know dollar quoting takes the lone ' as the start of a string ending at the last ',
    // and so sees DROP TABLE as mere text. Others use a backslash escape, a // comment, a ->>
    // chain, or a call that may have effects inside a SELECT.
    for (const std::string_view sql : {"SELECT 1; DROP TABLE orders", "SELECT 'a\\'' ; DROP TABLE x; -- '",
                                       "SELECT 1 // '\n; DROP TABLE x; -- '", "SELECT $$ ' $$ ; DROP TABLE x; -- '",
                                       "WITH d AS (DELETE FROM orders RETURNING *) SELECT * FROM d",
                                       "SELECT * FROM TABLE(purge_orders())", "SELECT 1 ->> COMMENT ON TABLE t IS 'x'",
                                       "SHOW TABLES ->> RM @s", "SELECT \"SYSTEM$CANCEL_ALL_QUERIES\"(1)",
                                       "SELECT IDENTIFIER('SYSTEM$ABORT_SESSION')(1)"}) {
        analyst_says(Json::array({{{"type", "text"}, {"text", "Done."}}, {{"type", "sql"}, {"statement", sql}}}));
        const auto answer = cortex_analyst_ask(connection, "V", "Clean up?");
        ASSERT_FALSE(answer) << sql;
        // The error quotes the refused statement in full, so the user can see what was not run.
        EXPECT_EQ(fmt_core_error(answer.error()), fmt::format("{}:\n\n{}", core::assist::kSqlNotRun, sql));
    }
    // No request to the statements address may appear, whichever statement was refused.
    for (const auto& target : targets()) EXPECT_EQ(target, "POST /api/v2/cortex/analyst/message");
}

TEST_F(CortexAccount, AnalystWithoutSqlRunsNothingAndFailuresAreTheClientsTexts) {
    analyst_says(Json::array({{{"type", "text"}, {"text", "I cannot tell."}}}));
    const auto words = cortex_analyst_ask(connection, "V", "Why?");
    ASSERT_TRUE(words);
    EXPECT_TRUE(words->sql.empty());
    // The one request is the question itself; with no SQL in the reply, the function returns
    // before any query.
    EXPECT_EQ(server.requests().size(), 1U);

    // Here the query passes the read-only check and the service rejects it. The service's message
    // must reach the user, and the token must not.
    analyst_says(Json::array({{{"type", "sql"}, {"statement", "SELECT 1"}}}));
    server.script("/api/v2/statements", {.status = 422, .body = R"({"message":"SQL compilation error"})"});
    const auto failed = cortex_analyst_ask(connection, "V", "q");
    ASSERT_FALSE(failed);
    const std::string text = fmt_core_error(failed.error());
    EXPECT_NE(text.find("SQL compilation error"), std::string::npos) << text;
    EXPECT_EQ(text.find("pat-secret"), std::string::npos);
}

// Checks that the agent's name is split first and encoded afterwards, so the dots separate path
// segments while quotes and spaces stay inside their part.
TEST_F(CortexAccount, AgentPathIsEncodedPerPartAndTextsJoin) {
    // The quotes belong to the name and are sent: "My S" becomes %22My%20S%22. The spaces around
    // the full name in the call below are dropped.
    server.script("/api/v2/databases/DB/schemas/%22My%20S%22/agents/A1:run",
                  {.body = R"({"content":[{"type":"text","text":"One."},{"type":"text","text":"Two."}]})"});
    const auto answer = cortex_agent_ask(connection, " DB.\"My S\".A1 ", "Who?");
    ASSERT_TRUE(answer) << fmt_core_error(answer.error());
    EXPECT_EQ(answer->source, "Cortex Agent");
    // Two text items are joined by a blank line.
    EXPECT_EQ(answer->text, "One.\n\nTwo.");
    const auto body = base::json::parse(server.requests().at(0).body).value();
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["messages"][0]["content"][0]["text"], "Who?");

    // A successful reply that holds only a tool_use item has no words to show, so it counts as a
    // failure and not as an empty answer.
    server.script("/api/v2/databases/DB/schemas/S/agents/A:run", {.body = R"({"content":[{"type":"tool_use"}]})"});
    EXPECT_EQ(fmt_core_error(cortex_agent_ask(connection, "DB.S.A", "q").error()), "the agent returned no text");
}

// Every row must be refused on its arguments alone. The first two have valid settings, so only the
// absent connection can be the cause.
TEST_F(CortexAccount, RefusalsBeforeAnyRequest) {
    const struct {
        bool connected;
        bool analyst;
        // Goes in as the semantic view or as the agent's name, depending on the analyst flag.
        std::string_view setting;
        std::string_view text;
    } cases[] = {
        {false, true, "V", "connect to Snowflake first (Connect → Snowflake, then list databases)"},
        {false, false, "DB.S.A", "connect to Snowflake first (Connect → Snowflake, then list databases)"},
        {true, true, "  ", "choose a semantic view or semantic model file for Cortex Analyst"},
        {true, false, "DB.S", "name the Cortex Agent as DATABASE.SCHEMA.AGENT"},
        {true, false, "DB.S.A.B", "name the Cortex Agent as DATABASE.SCHEMA.AGENT"},
        {true, false, "DB..A", "name the Cortex Agent as DATABASE.SCHEMA.AGENT"},
        {true, false, "DB.S.", "name the Cortex Agent as DATABASE.SCHEMA.AGENT"},
    };
    for (const auto& row : cases) {
        // The copy is made explicitly with copy(), which leaves the fixture's connection usable
        // for the next row.
        const std::optional<core::snowflake::Connection> given =
            row.connected ? std::optional<core::snowflake::Connection>(connection->copy()) : std::nullopt;
        const auto answer = row.analyst ? cortex_analyst_ask(given, row.setting, "q") : cortex_agent_ask(given, row.setting, "q");
        ASSERT_FALSE(answer) << row.setting;
        EXPECT_EQ(fmt_core_error(answer.error()), row.text) << row.setting;
    }
    // Checked once after all rows: the log starts empty for this test, so a single request from
    // any row would show here.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace quav::app::connectors::snowflake
