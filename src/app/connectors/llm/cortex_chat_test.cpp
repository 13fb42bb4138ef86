// One Cortex chat request through a local server that answers as the chat-completions interface
// of an account does (the account address rules are tested with the core Snowflake room).
#include "app/connectors/snowflake/snowflake_statements.hpp"
#include "base/json/full_value.hpp"

#include "app/connectors/llm/llm_call.hpp"
#include "base/json/parse.hpp"
#include "core/assist/tool_schema.hpp"
#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::app::connectors::llm {
namespace {

using platform::testing::ReplayServer;

// Sends one chat through call_model and checks the reply and what went over the wire, then goes
// through the ways the account can refuse.
TEST(SnowflakeCortex, ChatRequestThroughTheAccount) {
    ReplayServer server{ReplayServer::Scheme::http};
    core::snowflake::Connection connection;
    // A full local address stands where an account name would, which leads the request to the
    // replay server.
    connection.account = fmt::format("http://127.0.0.1:{}", server.port());
    // The spaces here and around the model name below must be gone from what is sent.
    connection.token = base::Secret(std::string(" pat-secret "));
    server.script("/api/v2/cortex/v1/chat/completions",
                  {.body = R"({"choices":[{"message":{"content":"From Cortex"},"finish_reason":"stop"}]})"});
    const core::assist::Config config{.provider = "snowflake", .model = " claude-sonnet-4-5 "};
    const std::vector<core::assist::ChatMessage> conversation{core::assist::UserMessage{"hi"}};
    ModelAccess access;
    access.snowflake = connection.copy();
    const auto reply = call_model(config, access, "sys", conversation, core::assist::assistant_tool_schema(),
                                       {"http://127.0.0.1:1", std::chrono::seconds(5), {}});
    ASSERT_TRUE(reply) << core::model::fmt_core_error(reply.error());
    EXPECT_EQ(reply->text, "From Cortex");
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.headers.at("authorization"), "Bearer pat-secret");
    // Tells Snowflake what kind of token the bearer header carries.
    EXPECT_EQ(request.headers.at("x-snowflake-authorization-token-type"), "PROGRAMMATIC_ACCESS_TOKEN");
    const auto body = base::json::parse(request.body).value();
    EXPECT_EQ(body["model"], "claude-sonnet-4-5");
    // The config sets no limit, so this is the value the call fills in.
    EXPECT_EQ(body["max_completion_tokens"], 8000);

    // 401 and 403 read as sign-in failures, other statuses carry their number. The service's
    // message is used when it is a string; HTML or a number in its place gives a general text.
    const struct {
        int status;
        std::string body;
        std::string text;
    } failures[] = {
        {403, "<html>no</html>", "sign-in failed: access denied"},
        {401, R"({"message":"Invalid OAuth access token."})", "sign-in failed: Invalid OAuth access token."},
        {500, "", "Snowflake 500: request failed"},
        {422, R"({"message":5})", "Snowflake 422: request failed"},
    };
    for (const auto& failure : failures) {
        // Replaces the earlier answer on the same path, so each row meets its own failure.
        server.script("/api/v2/cortex/v1/chat/completions", {.status = failure.status, .body = failure.body});
        const auto failed = call_model(config, access, "sys", conversation, {},
                                            {"http://127.0.0.1:1", std::chrono::seconds(5), {}});
        ASSERT_FALSE(failed);
        EXPECT_EQ(core::model::fmt_core_error(failed.error()), failure.text);
        // An error text may be shown or logged, so the token must not appear in it.
        EXPECT_EQ(core::model::fmt_core_error(failed.error()).find("pat-secret"), std::string::npos);
    }
    // Access is still valid here, so the missing model alone causes the error.
    const core::assist::Config no_model{.provider = "snowflake"};
    EXPECT_EQ(core::model::fmt_core_error(call_model(no_model, access, "", conversation, {}).error()),
              "choose a Cortex model");
}

} // namespace
} // namespace quav::app::connectors::llm
