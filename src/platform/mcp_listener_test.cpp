#include "platform/mcp_listener.hpp"

#include "platform/held_connections_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace quav::platform {
namespace {

using namespace std::chrono_literals;
using testing::HeldConnection;

constexpr std::string_view kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
constexpr std::string_view kPong = R"({"id":1,"jsonrpc":"2.0","result":{}})";
const std::string kToken(48, 'a');

std::shared_ptr<McpListener> start_listener(std::chrono::milliseconds head_timeout) {
    auto listener = McpListener::start({.port = 0,
                                        .token = kToken,
                                        .protocol_versions = {},
                                        .handler = [](std::string) { return McpReply{200, std::string(kPong)}; },
                                        .head_timeout = head_timeout});
    EXPECT_TRUE(listener.has_value()) << listener.error().text();
    return listener.value_or(nullptr);
}

httplib::Result ping(std::uint16_t port, httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", port);
    // Generous: what is checked is that the answer comes while the held connections are held.
    client.set_read_timeout(30s);
    headers.emplace("Authorization", "Bearer " + kToken);
    return client.Post("/mcp", headers, std::string(kPing), "application/json");
}

TEST(McpListener, AdmitsOnlyWholeLoopbackOriginsAndThePagesOwn) {
    const auto listener = start_listener(kRequestHeadTimeout);
    ASSERT_TRUE(listener);
    const struct {
        const char* origin;
        int status;
    } cases[] = {
        {"http://127.0.0.1:8080", 200},
        {"http://localhost:1", 200},
        {"http://localhost:65535", 200},
        {"ruvek://app", 200},
        {"http://127.0.0.1:1.evil.example", 403},
        {"http://localhost:80@evil.example", 403},
        {"http://localhost:8080/", 403},
        {"http://localhost:8080.", 403},
        {"http://localhost:", 403},
        {"http://localhost:65536", 403},
        {"http://localhost:0080", 403},
        {"http://localhost:+80", 403},
        {"ruvek://app.evil.example", 403},
        {"ruvek://evil", 403},
        {"http://localhost", 403},
        {"https://127.0.0.1:9", 403},
        {"null", 403},
    };
    for (const auto& c : cases) {
        const auto answer = ping(listener->port(), {{"Origin", c.origin}});
        ASSERT_TRUE(answer) << c.origin;
        EXPECT_EQ(answer->status, c.status) << c.origin;
    }
}

// A local process that opens many connections and sends only a request line must not keep an AI
// application waiting: the ping is answered while every one of them is still held.
TEST(McpListener, AnswersWhileFortyConnectionsHoldHalfARequest) {
    // Held connections must outlast the ping however slow the machine is.
    const auto listener = start_listener(60s);
    ASSERT_TRUE(listener);
    const auto held = testing::hold_connections(listener->port(), 40, "POST /mcp HTTP/1.1\r\n");
    ASSERT_TRUE(std::ranges::all_of(held, &HeldConnection::open));

    const auto answer = ping(listener->port());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, kPong);
    EXPECT_TRUE(std::ranges::none_of(held, [](const HeldConnection& c) { return c.server_spoke(0); }))
        << "the ping was answered only after held connections were let go";
}

// More connections than the endpoint has threads, each sending a body a byte at a time or idle
// after a whole call, keep no AI application waiting; a caller without the token has no body read.
TEST(McpListener, AnswersWhileConnectionsDripBodiesOrStandIdle) {
    const auto listener = start_listener(60s);
    ASSERT_TRUE(listener);
    const std::string head = fmt::format("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n", listener->port());
    const std::string token = "Authorization: Bearer " + kToken + "\r\n";
    const struct Case {
        const char* what;
        std::string start;
        bool idle;
        bool refused;
        bool told_to_go_on = false;
    } cases[] = {
        {"a body a byte at a time", head + token + "Content-Length: 100000\r\n\r\n{", false, false},
        {"a body of 200 MB declared, a byte at a time", head + token + "Content-Length: 200000000\r\n\r\n{", false,
         false},
        {"a body in chunks a byte at a time", head + token + "Transfer-Encoding: chunked\r\n\r\n30000\r\n{", false,
         false},
        {"idle after a whole call", fmt::format("{}{}Content-Length: {}\r\n\r\n{}", head, token, kPing.size(), kPing), true,
         false},
        {"a body without the token", head + "Content-Length: 100000\r\n\r\n{", false, true},
        {"a body asked to go on, a byte at a time",
         head + token + "Expect: 100-continue\r\nContent-Length: 100000\r\n\r\n{", false, false, true},
        {"a body in chunks asked to go on, a byte at a time",
         head + token + "Expect: 100-continue\r\nTransfer-Encoding: chunked\r\n\r\n30000\r\n{", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto held = testing::hold_connections(listener->port(), 200, c.start);
        ASSERT_TRUE(std::ranges::all_of(held, &HeldConnection::open));
        if (c.idle) {
            for (const auto& connection : held) ASSERT_NE(connection.read_until(kPong, 10'000).find(kPong), std::string::npos);
        }
        if (c.refused) {
            for (const auto& connection : held) EXPECT_TRUE(connection.read_all(10'000).starts_with("HTTP/1.1 401"));
        }
        if (c.told_to_go_on) {
            for (const auto& connection : held)
                ASSERT_EQ(connection.read_until("\r\n\r\n", 10'000), "HTTP/1.1 100 Continue\r\n\r\n");
        }
        const auto answer = ping(listener->port());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, kPong);
        if (!c.refused) {
            EXPECT_TRUE(std::ranges::none_of(held, [](const HeldConnection& one) { return one.server_spoke(0); }))
                << "the ping was answered only after held connections were let go";
        }
    }
}

TEST(McpListener, ARequestHeadThatDoesNotArriveInTimeEndsItsConnection) {
    const auto listener = start_listener(200ms);
    ASSERT_TRUE(listener);

    // Only a request line: answered as a bad request once the time is up.
    const HeldConnection silent(listener->port(), "POST /mcp HTTP/1.1\r\n");
    ASSERT_TRUE(silent.open());
    EXPECT_TRUE(silent.read_all(10'000).starts_with("HTTP/1.1 400")) << "the connection was kept";

    // Headers a byte at a time, each byte well within the time allowed for one read: the whole head
    // is still held to the one deadline.
    HeldConnection trickle(listener->port(), "POST /mcp HTTP/1.1\r\n");
    ASSERT_TRUE(trickle.open());
    const std::string header = fmt::format("X-Slow: {}\r\n", std::string(200, 'x'));
    bool cut_off = false;
    for (const char byte : header) {
        if (trickle.server_spoke(50)) {
            cut_off = true;
            break;
        }
        if (!trickle.send(std::string_view(&byte, 1))) break;
    }
    EXPECT_TRUE(cut_off) << "a trickled head kept its connection for fifty times its deadline";

    // The deadline ends with the headers: a body that comes later is still read.
    HeldConnection slow_body(listener->port(),
                             fmt::format("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
                                         "Content-Length: {}\r\n\r\n",
                                         listener->port(), kToken, kPing.size()));
    ASSERT_TRUE(slow_body.open());
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(slow_body.send(kPing));
    const std::string reply = slow_body.read_all(10'000);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
    EXPECT_TRUE(reply.ends_with(kPong)) << reply;
}

// Two hundred connections whose bodies come a byte a second inside one large chunk keep no AI
// application waiting: each is closed within 10 s of its head, and a ping each second is answered
// within 2 s.
TEST(McpListener, ManyBodiesDrippedInChunksAreClosedInTimeAndHoldNoPing) {
    const auto listener = start_listener(kRequestHeadTimeout);
    ASSERT_TRUE(listener);
    const std::string start = fmt::format("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
                                          "Transfer-Encoding: chunked\r\n\r\n100000\r\n",
                                          listener->port(), kToken);
    const auto run = testing::drip_and_call(listener->port(), 200, start, [&] {
        const auto answer = ping(listener->port());
        return answer && answer->body == kPong;
    });
    EXPECT_TRUE(run.answered);
    EXPECT_LT(run.longest_call, 2s) << run.longest_call.count() << " ms";
    ASSERT_TRUE(run.all_closed) << "a drip was still open after 10 s";
    RecordProperty("longest_call_ms", static_cast<int>(run.longest_call.count()));
    RecordProperty("all_closed_ms", static_cast<int>(run.all_closed->count()));
}

// A request with a length and chunks at once, another transfer coding, or a field folded or padded
// before its colon, is refused with 400 and its connection closed, so that what follows it is
// never read as a request; a ping in chunks alone is answered.
TEST(McpListener, ARequestWhoseBodyCouldEndInTwoPlacesIsRefusedAndClosed) {
    const auto listener = start_listener(kRequestHeadTimeout);
    ASSERT_TRUE(listener);
    const std::string head = fmt::format("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n",
                                         listener->port(), kToken);
    const std::string chunked_ping = fmt::format("{:x}\r\n{}\r\n0\r\n\r\n", kPing.size(), kPing);
    const std::string framings[] = {
        fmt::format("Content-Length: {}\r\nTransfer-Encoding: chunked\r\n\r\n{}", chunked_ping.size(), chunked_ping),
        fmt::format("Transfer-Encoding: chunked\r\nContent-Length: {}\r\n\r\n{}", kPing.size(), chunked_ping),
        fmt::format("Transfer-Encoding: gzip, chunked\r\n\r\n{}", chunked_ping),
        fmt::format("Content-Length: {}\r\nContent-Length: 1\r\n\r\n{}", kPing.size(), kPing),
    };
    const std::string smuggled = fmt::format("{}Content-Length: {}\r\n\r\n{}", head, kPing.size(), kPing);
    std::vector<std::string> all(std::begin(framings), std::end(framings));
    for (const std::string_view framing : testing::kAmbiguousFramings) all.push_back(std::string(framing) + smuggled);
    for (const std::string& framing : all) {
        HeldConnection connection(listener->port(), head + framing);
        ASSERT_TRUE(connection.open());
        const std::string reply = connection.read_all(5000);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 400")) << framing << ": " << reply;
        EXPECT_EQ(reply.find(kPong), std::string::npos) << framing << ": " << reply;
    }
    HeldConnection chunks(listener->port(), head + "Transfer-Encoding: chunked\r\n\r\n" + chunked_ping);
    ASSERT_TRUE(chunks.open());
    const std::string reply = chunks.read_until(kPong, 5000);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
    EXPECT_TRUE(reply.ends_with(kPong)) << reply;
}

} // namespace
} // namespace quav::platform
