/*
 * Runs genie_ask against a replay server that answers scripted paths and logs the requests.
 * GenieSpace ties the server, a stepping clock and the client together; a test scripts the replies
 * first, makes the call, then checks the answer or error and, where it matters, the request log.
 * Waiting only moves the stepping clock, so the number of polls is exact and can be asserted.
 */
#include "app/connectors/databricks/genie.hpp"
#include "base/json/full_value.hpp"

#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::app::connectors::databricks {
namespace {

using Json = nlohmann::json;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;
using Texts = std::vector<std::string>;

// Waits that return at once and move the time on, so five minutes of polling take none.
class SteppingClock final : public DbxClock {
public:
    // Time starts at zero and moves only in sleep_for, so the duration of real requests does not
    // count toward the limit.
    Clock::time_point now() override { return Clock::time_point(elapsed_); }
    void sleep_for(Clock::duration duration) override {
        elapsed_ += duration;
        ++sleeps_;
    }
    [[nodiscard]] int sleeps() const { return sleeps_; }

private:
    Clock::duration elapsed_{0};
    int sleeps_ = 0;
};

// Has to agree with the ids c1 and m1 in the scripted replies, since genie_ask builds its poll
// path from them.
constexpr std::string_view kMessage = "/api/2.0/genie/spaces/sp1/conversations/c1/messages/m1";

class GenieSpace {
public:
    GenieSpace() : server(ReplayServer::Scheme::http), clock(std::make_shared<SteppingClock>()) {
        // The ids sit only under "message" here, so the nested lookup paths are the ones tested.
        server.script("/api/2.0/genie/spaces/sp1/start-conversation",
                      {.body = R"({"message": {"conversation_id": "c1", "id": "m1"}})"});
    }
    // Shares the fixture's clock, so a test can read the number of sleeps after the call.
    std::optional<DbxClient> client() const {
        DbxClientOptions options;
        options.clock = clock;
        return *databricks_http_client(server.origin(), base::Secret(std::string("t")), options);
    }
    // One reply for each poll, in order; the last one repeats, which the time limit test relies
    // on.
    void replies(std::vector<Json> messages) {
        std::vector<ScriptedReply> scripted;
        for (const Json& message : messages) scripted.push_back({.body = message.dump()});
        server.script_sequence(std::string(kMessage), std::move(scripted));
    }
    // Compares the whole path, so the post and the query-result request are not counted.
    std::size_t polls() const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.target == kMessage ? 1 : 0;
        return count;
    }

    ReplayServer server;
    std::shared_ptr<SteppingClock> clock;
};

Json completed(Json attachments) { return {{"status", "COMPLETED"}, {"attachments", std::move(attachments)}}; }

TEST(Genie, AsksPollsAndAssemblesTheAnswer) {
    GenieSpace space;
    // Sixty rows against an expected fifty show the cut-off. The column whose name is the number 1
    // is left out of the names, while a row keeps all its cells: row 7 becomes "7", "true", no
    // value and "x".
    Json rows = Json::array();
    for (int at = 0; at < 60; ++at) rows.push_back(Json::array({at, true, nullptr, "x"}));
    space.server.script(std::string(kMessage) + "/attachments/q1/query-result",
                        {.body = Json{{"statement_response",
                                       {{"manifest", {{"schema", {{"columns", Json::array({{{"name", "n"}}, {{"name", 1}}, {{"name", "b"}}})}}}}},
                                        {"result", {{"data_array", rows}}}}}}
                                     .dump()});
    // Lower-case "completed" and the number 3 are not final, so the fourth reply ends the polling
    // after three waits.
    space.replies({{{"status", "EXECUTING_QUERY"}}, {{"status", "completed"}}, {{"status", 3}},
                   completed(Json::array({{{"text", {{"content", "Orders grew."}}}},
                                          {{"attachment_id", "q1"}, {"query", {{"query", "SELECT 1"}}}},
                                          {{"text", {{"content", "Mostly in May."}}}},
                                          {{"suggested_questions", {{"questions", Json::array({"Why?", 4})}}}}}))});
    // Only the trimmed space id matches the scripted paths; the question keeps its blanks in both
    // the request and the answer.
    auto reply = genie_ask(space.client(), "  sp1 ", " How many orders? ", std::nullopt);
    ASSERT_TRUE(reply) << fmt_core_error(reply.error());
    EXPECT_EQ(reply->conversation_id, "c1");
    const auto& answer = reply->answer;
    EXPECT_EQ(answer.source, "Genie");
    EXPECT_EQ(answer.question, " How many orders? ");
    EXPECT_EQ(answer.text, "Orders grew.\nMostly in May.");
    EXPECT_EQ(answer.sql, "SELECT 1");
    EXPECT_EQ(answer.columns, (Texts{"n", "b"}));
    ASSERT_EQ(answer.rows.size(), 50u);
    EXPECT_EQ(answer.rows[7], (std::vector<core::assist::ResultCell>{"7", "true", std::nullopt, "x"}));
    EXPECT_EQ(answer.suggestions, (Texts{"Why?"}));
    EXPECT_EQ(space.polls(), 4u) << "a status in other letter case is not final";
    EXPECT_EQ(space.clock->sleeps(), 3);
    const auto log = space.server.requests();
    EXPECT_EQ(log[0].target, "/api/2.0/genie/spaces/sp1/start-conversation");
    EXPECT_EQ(log[0].body, R"({"content":" How many orders? "})");
}

TEST(Genie, FollowUpsGoIntoTheGivenConversation) {
    GenieSpace space;
    space.server.script("/api/2.0/genie/spaces/sp1/conversations/c1/messages", {.body = R"({"id": "m1"})"});
    // Completed but without attachments, so the fallback text is expected.
    space.replies({{{"status", "COMPLETED"}, {"content", "q"}}});
    auto reply = genie_ask(space.client(), "sp1", "and then?", std::string("c1"));
    ASSERT_TRUE(reply) << fmt_core_error(reply.error());
    EXPECT_EQ(reply->answer.text, "Genie returned no answer.");
    EXPECT_EQ(space.server.requests()[0].method, "POST");

    // An empty message id counts as none, so the call ends before any poll.
    GenieSpace empty;
    empty.server.script("/api/2.0/genie/spaces/sp1/conversations/c1/messages", {.body = R"({"message_id": ""})"});
    EXPECT_EQ(fmt_core_error(genie_ask(empty.client(), "sp1", "q", std::string("c1")).error()),
              "Genie did not return a conversation");
    EXPECT_EQ(fmt_core_error(genie_ask(std::nullopt, "sp1", "q", std::nullopt).error()),
              "connect to Databricks first (Connect → Databricks)");
}

TEST(Genie, FailuresAndTheTimeLimit) {
    struct Case {
        Json message;
        std::string error;
    };
    // The reason may be inside an object, a plain string or absent.
    const Case cases[] = {
        {{{"status", "FAILED"}, {"error", {{"error", "no table"}}}}, "Genie could not answer (no table)"},
        {{{"status", "CANCELLED"}, {"error", "stopped"}}, "Genie could not answer (stopped)"},
        {{{"status", "QUERY_RESULT_EXPIRED"}}, "Genie could not answer (no reason given)"},
    };
    for (const Case& c : cases) {
        GenieSpace space;
        space.replies({c.message});
        EXPECT_EQ(fmt_core_error(genie_ask(space.client(), "sp1", "q", std::nullopt).error()), c.error);
    }
    // The empty conversation id also starts a new conversation. Poll 5 comes at 6.5 seconds and
    // poll 78 at 298.5, still within 300; poll 79 at 302.5 is past it and ends the call.
    GenieSpace slow;
    slow.replies({{{"status", "EXECUTING_QUERY"}}});
    EXPECT_EQ(fmt_core_error(genie_ask(slow.client(), "sp1", "q", std::string()).error()),
              "Genie took too long to answer");
    EXPECT_EQ(slow.polls(), 79u) << "0.8, 1.2, 1.8, 2.7, then 4 seconds until more than 300 have passed";
}

TEST(Genie, AResultTableThatFailsKeepsTheWordsAndTheSql) {
    GenieSpace space;
    space.server.script(std::string(kMessage) + "/attachments/q1/query-result", {.status = 500, .body = R"({"message":"expired"})"});
    // The attachment id stands under "id" here, not "attachment_id", and still leads to the q1
    // path.
    space.replies({completed(Json::array({{{"text", {{"content", "Here it is."}}}},
                                          {{"id", "q1"}, {"query", {{"query", "SELECT n FROM t"}}}}}))});
    auto reply = genie_ask(space.client(), "sp1", "q", std::nullopt);
    ASSERT_TRUE(reply) << fmt_core_error(reply.error());
    EXPECT_EQ(reply->answer.sql, "SELECT n FROM t");
    EXPECT_TRUE(reply->answer.text.starts_with("Here it is.\n(The result table could not be read: Databricks returned 500"))
        << reply->answer.text;
    EXPECT_TRUE(reply->answer.rows.empty());
}

} // namespace
} // namespace quav::app::connectors::databricks
