/*
 * Each test scripts replies on a local replay server, sends calls through a real client and checks
 * two sides: the outcome the caller gets and the request log the server kept. Between them they
 * pin the exact wire form of requests, the error text made from a failed reply, which hosts and
 * tokens the factory accepts, the single retry after a 401, and the time limits. Several
 * expectations compare whole strings, so rewording a message or changing the encoding of a query
 * breaks them. The path and form encoders are also tested directly, without a server.
 */
#include "app/connectors/databricks/dbx_client.hpp"
#include "base/json/full_value.hpp"

#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace quav::app::connectors::databricks {
namespace {

using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;

DbxClient client_for(const ReplayServer& server, DbxClientOptions options = {}) {
    auto client = databricks_http_client(server.origin(), base::Secret(std::string("dapi-token")), std::move(options));
    EXPECT_TRUE(client.has_value());
    return std::move(*client);
}

TEST(DbxClient, SendsTheTokenAndUserAgentAndFormEncodesTheQueryInOrder) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.script("/api/2.0/sql/warehouses", {.body = R"({"warehouses":[]})"});
    const DbxClient client = client_for(server);

    ASSERT_TRUE(dbx_get(client, "/api/2.0/sql/warehouses").has_value());
    // The values hold the characters that would break a query if sent raw: in "a b&c=d" the space
    // becomes +, & becomes %26 and = becomes %3D, while a real plus in "x/y+z" must become %2B so
    // that it is not read back as a space. Pairs go out in the order given.
    ASSERT_TRUE(dbx_get(client, "/api/2.0/sql/warehouses", {{"name", "a b&c=d"}, {"page_token", "x/y+z"}}));

    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].target, "/api/2.0/sql/warehouses"); // no lone "?"
    EXPECT_EQ(log[1].target, "/api/2.0/sql/warehouses?name=a+b%26c%3Dd&page_token=x%2Fy%2Bz");
    EXPECT_EQ(log[0].headers.at("authorization"), "Bearer dapi-token");
    EXPECT_EQ(log[0].headers.at("user-agent"), "quav-studio/1.0.1");
}

TEST(DbxClient, PostsCompactJsonAsApplicationJson) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.script("/api/2.0/genie/spaces/s/start-conversation", {.body = R"({"ok":true})"});
    const auto reply = dbx_post(client_for(server), "/api/2.0/genie/spaces/s/start-conversation",
                                base::json::Value{{"content", "hi there"}}, std::chrono::seconds(5));
    ASSERT_TRUE(reply.has_value()) << fmt_core_error(reply.error());
    EXPECT_EQ((*reply)["ok"], true);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0].method, "POST");
    // The body is compared byte for byte, so a space after the colon or an indented layout would
    // fail here.
    EXPECT_EQ(log[0].body, R"({"content":"hi there"})");
    EXPECT_EQ(log[0].headers.at("content-type"), "application/json");
}

TEST(DbxClient, TurnsEachReplyIntoItsErrorText) {
    std::string page;
    for (int i = 0; i < 1000; ++i) page += "é";
    // The excerpt of an unreadable body is measured in characters: 300 of them are 600 bytes here.
    // A limit of 300 bytes would keep only 150 characters and fail the 502 case.
    const std::string first_300 = page.substr(0, 600); // é is two bytes
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // The message member is used only when it is a text; a number or an object there falls back to
    // the raw body. An empty text still counts as the message, which is why the 401 and 403 cases
    // show two spaces before the hint. A redirect is reported like any other failure, and a 200
    // with an empty body fails because it holds no JSON.
    const std::vector<Case> cases = {
        {200, "", "unexpected response: "},
        {400, R"({"message":"bad warehouse","error_code":"INVALID"})", "Databricks returned 400: bad warehouse"},
        {502, page, "Databricks returned 502: " + first_300},
        {404, R"({"message":42})", R"(Databricks returned 404: {"message":42})"},
        {404, R"({"message":{"x":1}})", R"(Databricks returned 404: {"message":{"x":1}})"},
        {401, R"({"message":"Invalid access token"})",
         "Databricks returned 401: Invalid access token (the token is invalid or expired)"},
        {401, R"({"message":""})", "Databricks returned 401:  (the token is invalid or expired)"},
        {403, R"({"message":""})", "Databricks returned 403:  (your account lacks permission for this)"},
        {302, "moved", "Databricks returned 302: moved"},
    };
    for (const Case& c : cases) {
        ReplayServer server(ReplayServer::Scheme::http);
        // All replies are labelled text/html, yet the JSON ones still give up their message: the
        // body decides, not the content type.
        server.script("/p", {.status = c.status, .body = c.body, .content_type = "text/html"});
        const auto reply = dbx_get(client_for(server), "/p");
        ASSERT_FALSE(reply.has_value()) << c.status;
        const std::string text = fmt_core_error(reply.error());
        // Only the start of the text is compared for the 200 case, since the rest is the detail of
        // the failed read. The kind is checked too, because Response tells a bad body apart from a
        // failed transfer.
        if (c.status == 200) {
            EXPECT_TRUE(text.starts_with(c.expected)) << text;
            EXPECT_EQ(reply.error().kind, CoreError::Kind::Response);
        } else {
            EXPECT_EQ(text, c.expected);
        }
    }
}

TEST(DbxClient, ReplacesInvalidUtf8InsideAReplyAndReadsRecordsStraightFromTheText) {
    ReplayServer server(ReplayServer::Scheme::http);
    // The literal is split because a hex escape takes every hex digit that follows it: "\xFFb"
    // would be read as one oversized escape instead of a stray byte and the letter b. The lone
    // 0xFF is not valid UTF-8 and comes back as U+FFFD, the bytes EF BF BD, with its neighbours
    // kept.
    server.script("/p", {.body = "{\"name\":\"a\xFF"
                                 "b\"}"});
    const auto reply = dbx_get(client_for(server), "/p");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["name"], "a\xEF\xBF\xBD"
                                "b");
}

TEST(DbxClient, RefusesAddressesAndTokensThatWouldLeakTheToken) {
    struct Case {
        std::string host;
        std::string token;
        std::string expected; // empty: accepted
    };
    const std::vector<Case> cases = {
        {"https://adb-1.azuredatabricks.net", "t", ""},
        {"https://adb-1.azuredatabricks.net:8443", "t", ""},
        {"http://127.0.0.1:9", "t", ""},
        {"http://adb-1.azuredatabricks.net", "t",
         "sign-in failed: a token is sent over http only to 127.0.0.1; use the workspace's https:// address"},
        {"https://user@evil.example", "t",
         "sign-in failed: 'https://user@evil.example' is not a workspace address (https://name or https://name:port)"},
        {"https://a.net/path", "t",
         "sign-in failed: 'https://a.net/path' is not a workspace address (https://name or https://name:port)"},
        {"https://a.net:0", "t",
         "sign-in failed: 'https://a.net:0' is not a workspace address (https://name or https://name:port)"},
        {"https://a.net", "t\r\nX-Evil: 1", "sign-in failed: the token holds a control character"},
    };
    for (const Case& c : cases) {
        auto client = databricks_http_client(c.host, base::Secret(std::string(c.token)));
        if (c.expected.empty()) {
            EXPECT_TRUE(client.has_value()) << c.host;
        } else {
            ASSERT_FALSE(client.has_value()) << c.host;
            EXPECT_EQ(fmt_core_error(client.error()), c.expected);
        }
    }
}

TEST(DbxClient, AskesTheToolAgainOnceWhenItsTokenHasExpired) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.script_sequence("/api/2.0/preview/scim/v2/Me",
                           {{.status = 401, .body = R"({"message":"expired"})"}, {.body = R"({"userName":"u"})"}});
    // Declared before the client because the refresh callback holds a reference to it; locals are
    // destroyed in reverse order, so the counter outlives the callback.
    std::atomic<int> asked{0};
    const DbxClient client = client_for(server, {.refresh = [&]() -> CoreResult<std::string> {
                                            ++asked;
                                            return std::string("fresh-token");
                                        }});
    const auto reply = dbx_get(client, "/api/2.0/preview/scim/v2/Me");
    ASSERT_TRUE(reply.has_value()) << fmt_core_error(reply.error());
    EXPECT_EQ(asked.load(), 1);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[1].headers.at("authorization"), "Bearer fresh-token");
    // The renewed token stays with the client, even though the client is const here, so later
    // calls start with it and need no second refresh.
    EXPECT_EQ(client.token().reveal(), "fresh-token");

    // A token typed by the user is not refreshed: the 401 stands, and nothing is sent again.
    ReplayServer plain(ReplayServer::Scheme::http);
    plain.script("/p", {.status = 401, .body = R"({"message":"expired"})"});
    const auto refused = dbx_get(client_for(plain), "/p");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(plain.requests().size(), 1U);
}

TEST(DbxClient, HoldsGetsToTheClientLimitWhileAPostMaySetALongerOne) {
    ReplayServer server(ReplayServer::Scheme::http);
    // The 600 ms stall lies between the two limits: longer than the client's 200 ms, so the get
    // fails, and shorter than the 5 s passed to the post, so the same path then succeeds.
    server.script("/slow", {.body = "{}", .stall = std::chrono::milliseconds(600)});
    const DbxClient client = client_for(server, {.time_limit = std::chrono::milliseconds(200)});
    const auto got = dbx_get(client, "/slow");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind, CoreError::Kind::Http);
    EXPECT_TRUE(fmt_core_error(got.error()).starts_with("could not reach Databricks: ")) << fmt_core_error(got.error());
    const auto posted = dbx_post(client, "/slow", base::json::Value::object(), std::chrono::seconds(5));
    EXPECT_TRUE(posted.has_value());
}

// The position comes back beside the result, for a failure as well as a success, so a caller
// running several calls can still tell which one an outcome belongs to.
TEST(DbxClient, ATaskYieldsItsPositionWhateverTheOutcome) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.script("/ok", {.body = "[1]"});
    const DbxClient client = client_for(server);
    const auto ok = dbx_get_task(client, "/ok", 7);
    const auto missing = dbx_get_task(client, "/missing", 3);
    EXPECT_EQ(ok.first, 7U);
    EXPECT_TRUE(ok.second.has_value());
    EXPECT_EQ(missing.first, 3U);
    EXPECT_FALSE(missing.second.has_value());
}

TEST(DbxClient, EncodesPathSegmentsSoAnIdCannotReachAnotherPath) {
    EXPECT_EQ(path_segment("01ef-abc_9.x~"), "01ef-abc_9.x~");
    // The dots stay as they are; encoding each slash as %2F is what keeps the whole id inside one
    // segment. The ? and # are encoded too, or they would end the path.
    EXPECT_EQ(path_segment("../../api/2.0/token?x#y"), "..%2F..%2Fapi%2F2.0%2Ftoken%3Fx%23y");
    // A space has two encodings: %20 in a path, where + is a literal plus, and + in a form-encoded
    // query.
    EXPECT_EQ(path_segment("a b"), "a%20b");
    EXPECT_EQ(form_encode("a b"), "a+b");
}

} // namespace
} // namespace quav::app::connectors::databricks
