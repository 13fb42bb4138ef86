#include "platform/server.hpp"

#include "platform/asset_store.hpp"
#include "platform/held_connections_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace quav::platform {
namespace {

using namespace std::chrono_literals;

// Echoes its arguments, fails `fail`, answers `later` from another thread, ends the server on
// `quit` and answers any other name as the dispatcher does, so the door's own behaviour shows
// without the real commands.
class EchoHandler final : public CommandHandler {
public:
    void invoke(std::string command, std::string args_json, ReplyFn reply) override {
        {
            std::lock_guard lock(mutex);
            calls.push_back(command + " " + args_json);
        }
        if (command != "echo" && command != "fail" && command != "later" && command != "quit")
            return reply({false, fmt::format("Command {} not found", command)});
        if (command == "fail")
            return reply({false, "no such model"});
        if (command == "later")
            return std::thread([reply] {
                std::this_thread::sleep_for(20ms);
                reply({true, "\"late\""});
            }).detach();
        if (command == "quit") {
            reply({true, "null"});
            return door.load()->quit(7);
        }
        reply({true, args_json});
    }

    // `pieces` echoes its arguments as a reply written as it goes, in pieces of `piece` bytes.
    void invoke_in_pieces(std::string command, std::string args_json, ReplyFn reply) override {
        if (command == "endless")
            return reply({.ok = true, .body = {}, .pieces = [this](const PieceSink& sink) {
                              const std::string piece(64 << 10, ' ');
                              while (sink(piece)) {}
                              endless_stopped.set_value();
                          }});
        if (command == "broken")
            return reply({.ok = true, .body = {}, .pieces = [](const PieceSink& sink) {
                              (void)sink(R"({"half":)");
                              throw std::runtime_error("the writer failed");
                          }});
        if (command != "pieces") return invoke(std::move(command), std::move(args_json), std::move(reply));
        reply({.ok = true, .body = {}, .pieces = [args_json, piece = piece.load()](const PieceSink& sink) {
                   for (std::size_t at = 0; at < args_json.size(); at += piece)
                       if (!sink(std::string_view(args_json).substr(at, piece))) return;
               }});
    }

    std::mutex mutex;
    std::vector<std::string> calls;
    std::atomic<FrontDoor*> door = nullptr;
    std::atomic<std::size_t> piece = 7;
    std::promise<void> endless_stopped;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::FILE* announce = fdopen(fds[1], "w");
        std::FILE* reader = fdopen(fds[0], "r");
        server_ = std::async(std::launch::async, [this, announce] {
            const int code = run_server(handler_, {.port = 0, .announce = announce, .head_timeout = head_timeout_},
                                        [this](FrontDoor& door) { handler_.door = &door; });
            std::fclose(announce);
            return code;
        });
        char line[512] = {};
        ASSERT_NE(std::fgets(line, sizeof line, reader), nullptr);
        std::fclose(reader);
        unsigned port = 0;
        char token[128] = {};
        ASSERT_EQ(std::sscanf(line, "Ruvek is ready at http://127.0.0.1:%u/?token=%127s", &port, token), 2) << line;
        port_ = static_cast<int>(port);
        token_ = token;
    }

    void TearDown() override {
        if (!server_.valid())
            return;
        if (FrontDoor* door = handler_.door.load())
            door->quit(0);
        server_.wait();
    }

    httplib::Client client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(10, 0);
        return client;
    }

    httplib::Result call(std::string_view command, std::string body, httplib::Headers headers = {}) {
        headers.emplace("X-Ruvek-Token", token_);
        return client().Post(fmt::format("/invoke/{}", command), headers, body, "application/json");
    }

    std::chrono::milliseconds head_timeout_ = kRequestHeadTimeout;
    EchoHandler handler_;
    std::future<int> server_;
    int port_ = 0;
    std::string token_;
};

TEST_F(ServerTest, AnswersCommandsAndRefusesCallersWithoutTheTokenOrFromElsewhere) {
    struct Case {
        std::string_view name;
        std::string command;
        std::string body;
        httplib::Headers headers;
        bool with_token;
        int status;
        std::string reply;
    };
    const std::string own_origin = fmt::format("http://127.0.0.1:{}", port_);
    const Case cases[] = {
        {"echo", "echo", R"({"a":1})", {}, true, 200, R"({"a":1})"},
        {"no arguments", "echo", "", {}, true, 200, "{}"},
        {"error text", "fail", "{}", {}, true, 400, "no such model"},
        {"answered later", "later", "{}", {}, true, 200, "\"late\""},
        {"own origin", "echo", "1", {{"Origin", own_origin}}, true, 200, "1"},
        {"no token", "echo", "{}", {}, false, 401, ""},
        {"wrong token", "echo", "{}", {{"X-Ruvek-Token", std::string(64, '0')}}, false, 401, ""},
        {"foreign origin", "echo", "{}", {{"Origin", "http://evil.test"}}, true, 403, ""},
        {"foreign host", "echo", "{}", {{"Host", "evil.test"}}, true, 403, ""},
        {"bad number", "echo", "{}", {{"X-Ruvek-Seq", "first"}}, true, 400, ""},
        // A name that cannot be a command still gets the handler's answer, decoded once.
        {"name with a blank", "undo%20", "{}", {}, true, 400, "Command undo  not found"},
        {"name with a slash", "a%2Fb", "{}", {}, true, 400, "Command a/b not found"},
        {"empty name", "", "{}", {}, true, 400, "Command  not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        httplib::Headers headers = c.headers;
        if (c.with_token)
            headers.emplace("X-Ruvek-Token", token_);
        const httplib::Result result =
            client().Post(fmt::format("/invoke/{}", c.command), headers, c.body, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        if (!c.reply.empty()) {
            EXPECT_EQ(result->body, c.reply);
        }
    }
    // Refused calls never reach the handler.
    std::lock_guard lock(handler_.mutex);
    EXPECT_EQ(handler_.calls.size(), 8u);
}

// On loopback compressing costs far more than it saves: whatever the caller accepts, replies,
// error texts and refusals go out as they are.
TEST_F(ServerTest, CommandRepliesGoOutPlainWhateverTheCallerAccepts) {
    const std::string large = fmt::format(R"({{"text":"{}"}})", std::string(20000, 'a'));
    struct Case {
        std::string_view name;
        std::string command;
        std::string body;
        bool with_token;
        int status;
        std::string reply;
    };
    const Case cases[] = {
        {"reply", "echo", large, true, 200, large},
        {"reply in pieces", "pieces", large, true, 200, large},
        {"error text", "fail", "{}", true, 400, "no such model"},
        {"unknown name", "undo%20", "{}", true, 400, "Command undo  not found"},
        {"refusal", "echo", "{}", false, 401, ""},
    };
    for (const std::string_view accept : {"gzip, deflate, br", "br", "gzip"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("{}, {}", c.name, accept));
            httplib::Client plain = client();
            plain.set_decompress(false);
            httplib::Headers headers{{"Accept-Encoding", std::string(accept)}};
            if (c.with_token)
                headers.emplace("X-Ruvek-Token", token_);
            const httplib::Result result =
                plain.Post(fmt::format("/invoke/{}", c.command), headers, c.body, "application/json");
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, c.status);
            EXPECT_EQ(result->get_header_value("Content-Encoding"), "");
            // Compared whole but shown short: the large reply would fill the log.
            if (!c.reply.empty())
                EXPECT_TRUE(result->body == c.reply) << result->body.substr(0, 80);
            else
                EXPECT_FALSE(result->body.empty());
        }
    }
}

// Two servers on one port would each get some of the page's connections.
TEST_F(ServerTest, ASecondServerCannotTakeThePortOfTheFirst) {
    EchoHandler other;
    std::promise<FrontDoor*> bound;
    std::future<int> second = std::async(std::launch::async, [&] {
        return run_server(other, {static_cast<std::uint16_t>(port_), nullptr},
                          [&bound](FrontDoor& door) { bound.set_value(&door); });
    });
    // Either the second server gives up or it binds; on a loaded machine either can take a while,
    // and only a server that did bind can be told to quit.
    std::future<FrontDoor*> door = bound.get_future();
    while (second.wait_for(10ms) != std::future_status::ready) {
        if (door.wait_for(0s) != std::future_status::ready) continue;
        ADD_FAILURE() << "a second server listens on the port of the first";
        door.get()->quit(0);
        break;
    }
    EXPECT_EQ(second.get(), 101);
}

// Connections that hold half a request outlast the call however slow the machine is.
class HeldConnectionsTest : public ServerTest {
protected:
    HeldConnectionsTest() { head_timeout_ = 60s; }
};

// A local process that opens many connections and sends only a request line must not stall the
// page: its call is answered while every one of them is still held.
TEST_F(HeldConnectionsTest, ThePageIsAnsweredWhileFortyConnectionsHoldHalfARequest) {
    const auto held = testing::hold_connections(static_cast<std::uint16_t>(port_), 40, "GET / HTTP/1.1\r\n");
    ASSERT_TRUE(std::ranges::all_of(held, &testing::HeldConnection::open));
    const auto answer = call("echo", "1");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "1");
    EXPECT_TRUE(std::ranges::none_of(held, [](const testing::HeldConnection& c) { return c.server_spoke(0); }))
        << "the call was answered only after held connections were let go";
}

// More held connections than the door has threads, silent or with a request line only: none of
// them holds a thread, so the page's call is answered while all of them are still open.
TEST_F(HeldConnectionsTest, ThePageIsAnsweredWhileMoreConnectionsThanThreadsHoldNothingOrHalfARequest) {
    for (const std::string_view start : {"", "GET /invoke/snapshot HTTP/1.1\r\n"}) {
        const auto held = testing::hold_connections(static_cast<std::uint16_t>(port_), 200, start);
        ASSERT_TRUE(std::ranges::all_of(held, &testing::HeldConnection::open));
        const auto answer = call("echo", "2");
        ASSERT_TRUE(answer) << "held with \"" << start << "\"";
        EXPECT_EQ(answer->body, "2");
        EXPECT_TRUE(std::ranges::none_of(held, [](const testing::HeldConnection& c) { return c.server_spoke(0); }));
    }
}

// More connections than the door has threads, each holding a body it sends a byte at a time,
// or standing idle after a whole call: none holds a thread, so the page's call is answered while
// all of them are still open. A body from a caller without the token is never read: the caller
// is refused on its head and let go.
TEST_F(HeldConnectionsTest, ThePageIsAnsweredWhileConnectionsDripBodiesOrStandIdle) {
    const std::string with_token =
        fmt::format("POST /invoke/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Ruvek-Token: {}\r\n", port_, token_);
    const std::string without_token = fmt::format("POST /invoke/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n", port_);
    const struct Case {
        const char* what;
        std::string start;
        bool idle;    // the call is whole: its reply is read, and the connection kept
        bool refused; // answered and closed at once
        bool told_to_go_on = false; // answered 100 Continue, and the connection kept
    } cases[] = {
        {"a body a byte at a time", with_token + "Content-Length: 200000\r\n\r\n{", false, false},
        {"a body of 200 MB declared, a byte at a time", with_token + "Content-Length: 200000000\r\n\r\n{", false,
         false},
        {"a body in chunks a byte at a time", with_token + "Transfer-Encoding: chunked\r\n\r\n30000\r\n{", false,
         false},
        {"a body asked to go on, a byte at a time",
         with_token + "Expect: 100-continue\r\nContent-Length: 200000\r\n\r\n{", false, false, true},
        {"a body in chunks asked to go on, a byte at a time",
         with_token + "Expect: 100-continue\r\nTransfer-Encoding: chunked\r\n\r\n30000\r\n{", false, false, true},
        {"idle after a whole call", with_token + "Content-Length: 2\r\n\r\n{}", true, false},
        {"a body without the token", without_token + "Content-Length: 200000\r\n\r\n{", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto held = testing::hold_connections(static_cast<std::uint16_t>(port_), 300, c.start);
        ASSERT_TRUE(std::ranges::all_of(held, &testing::HeldConnection::open));
        if (c.idle) {
            for (const auto& connection : held) ASSERT_NE(connection.read_until("{}", 10'000).find("{}"), std::string::npos);
        }
        if (c.told_to_go_on) {
            for (const auto& connection : held)
                ASSERT_EQ(connection.read_until("\r\n\r\n", 10'000), "HTTP/1.1 100 Continue\r\n\r\n");
        }
        if (c.refused) {
            for (const auto& connection : held) {
                const std::string reply = connection.read_all(10'000);
                EXPECT_TRUE(reply.starts_with("HTTP/1.1 401")) << reply;
            }
        }
        const auto answer = call("echo", "3");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, "3");
        if (!c.refused) {
            EXPECT_TRUE(std::ranges::none_of(held, [](const testing::HeldConnection& one) { return one.server_spoke(0); }))
                << "the call was answered only after held connections were let go";
        }
    }
}

// A body has one allowance from the end of its head, scaled by what it has sent whatever length it
// declares, however its bytes are spaced: past it the connection is closed, whether the body is
// small enough for the watch to gather or large enough to be read on a thread.
TEST_F(ServerTest, ABodyNotWholeWithinItsAllowanceClosesItsConnection) {
    const std::string head =
        fmt::format("POST /invoke/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Ruvek-Token: {}\r\n", port_, token_);
    const struct Case {
        const char* what;
        std::string start;
    } cases[] = {
        {"1,000 bytes declared", head + "Content-Length: 1000\r\n\r\n"},
        {"2 MiB declared", head + fmt::format("Content-Length: {}\r\n\r\n", std::size_t{2} << 20)},
        {"200 MB declared", head + "Content-Length: 200000000\r\n\r\n"},
        {"200 MB declared, past what the watch gathers",
         head + "Content-Length: 200000000\r\n\r\n" + std::string(300 * 1024, '1')},
        {"a chunk of 1 MiB", head + "Transfer-Encoding: chunked\r\n\r\n100000\r\n"},
        {"chunks past what the watch gathers",
         head + "Transfer-Encoding: chunked\r\n\r\n100000\r\n" + std::string(300 * 1024, '1')},
        {"chunk lines alone", head + "Transfer-Encoding: chunked\r\n\r\n1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::HeldConnection drip(static_cast<std::uint16_t>(port_), c.start);
        ASSERT_TRUE(drip.open());
        // A byte every 100 ms for 10 s at most: each read alone is far within the read timeout,
        // and the allowance is 3 s and a little.
        bool closed = false;
        for (int sent = 0; sent < 100 && !closed; ++sent) {
            closed = drip.server_spoke(100) || !drip.send("1");
        }
        EXPECT_TRUE(closed) << "the body was still being read after 10 s";
        EXPECT_EQ(drip.read_all(1000).find("HTTP/1.1 200"), std::string::npos);
    }
}

// Two hundred connections whose bodies come a byte a second inside one large chunk: each is closed
// within 10 s of its head, and a call each second beside them is answered within 2 s.
TEST_F(ServerTest, ManyBodiesDrippedInChunksAreClosedInTimeAndHoldNoCall) {
    const std::string start = fmt::format(
        "POST /invoke/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Ruvek-Token: {}\r\n"
        "Transfer-Encoding: chunked\r\n\r\n100000\r\n",
        port_, token_);
    const auto run = testing::drip_and_call(static_cast<std::uint16_t>(port_), 200, start, [&] {
        const auto answer = call("echo", "4");
        return answer && answer->body == "4";
    });
    EXPECT_TRUE(run.answered);
    EXPECT_LT(run.longest_call, 2s) << run.longest_call.count() << " ms";
    ASSERT_TRUE(run.all_closed) << "a drip was still open after 10 s";
    RecordProperty("longest_call_ms", static_cast<int>(run.longest_call.count()));
    RecordProperty("all_closed_ms", static_cast<int>(run.all_closed->count()));
}

// How a request says where its body ends must be one thing: a length and chunks at once, a
// transfer coding other than chunks alone, a length that is not one number, or a field folded or
// padded before its colon are refused with 400 and the connection closed, so that what follows
// can never be read as another request. A body in chunks alone is read, and its connection kept.
TEST_F(ServerTest, ARequestWhoseBodyCouldEndInTwoPlacesIsRefusedAndClosed) {
    const std::string head =
        fmt::format("POST /invoke/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Ruvek-Token: {}\r\n", port_, token_);
    const std::string smuggled = "GET /invoke/echo HTTP/1.1\r\nHost: x\r\n\r\n";
    for (const std::string_view framing : testing::kAmbiguousFramings) {
        testing::HeldConnection connection(static_cast<std::uint16_t>(port_), head + std::string(framing) + smuggled);
        ASSERT_TRUE(connection.open());
        const std::string reply = connection.read_all(5000);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 400")) << framing << ": " << reply;
        EXPECT_EQ(reply.find("HTTP/1.1", 1), std::string::npos) << framing << ": answered twice: " << reply;
    }
    testing::HeldConnection chunks(static_cast<std::uint16_t>(port_),
                                   head + "Transfer-Encoding: Chunked\r\n\r\n1;x=y\r\n5\r\n0\r\n\r\n");
    ASSERT_TRUE(chunks.open());
    const std::string reply = chunks.read_until("\r\n\r\n5", 5000);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
    EXPECT_FALSE(chunks.server_spoke(200)) << "the connection was closed after a whole body in chunks";
    // Past what the watch gathers, the rest of the chunks are read on a thread, followed to their
    // end as the library reads them, and the connection is kept too.
    std::string large = head + "Transfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 6; ++i) large += "10000\r\n" + std::string(0x10000, '7') + "\r\n";
    large += "3\r\nend\r\n0\r\n\r\n";
    testing::HeldConnection in_pieces(static_cast<std::uint16_t>(port_), large);
    ASSERT_TRUE(in_pieces.open());
    const std::string echoed = in_pieces.read_until("7end", 10'000);
    EXPECT_TRUE(echoed.starts_with("HTTP/1.1 200")) << echoed.substr(0, 200);
    EXPECT_NE(echoed.find(fmt::format("Content-Length: {}\r\n", 6 * 0x10000 + 3)), std::string::npos)
        << echoed.substr(0, 200);
    EXPECT_FALSE(in_pieces.server_spoke(200)) << "the connection was closed after a large body in chunks";
}

// A client that asks to be told to go on is told once, whether it waits for that or sends its
// body at once, and its call is answered as any other, the connection kept for the next.
TEST_F(ServerTest, ACallAskingToGoOnIsToldOnceAndAnswered) {
    const std::string head = fmt::format(
        "POST /invoke/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Ruvek-Token: {}\r\n", port_, token_);
    const struct Case {
        const char* what;
        std::string head;
        std::string body;
        bool waits;
    } cases[] = {
        {"waits for it", head + "Expect: 100-continue\r\nContent-Length: 1\r\n\r\n", "5", true},
        {"sends at once, in capitals", head + "EXPECT: 100-Continue\r\nContent-Length: 1\r\n\r\n", "5", false},
        {"in chunks", head + "Expect: 100-continue\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\n5\r\n0\r\n\r\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::HeldConnection connection(static_cast<std::uint16_t>(port_), c.waits ? c.head : c.head + c.body);
        ASSERT_TRUE(connection.open());
        std::string reply;
        if (c.waits) {
            reply = connection.read_until("\r\n\r\n", 5000);
            ASSERT_EQ(reply, "HTTP/1.1 100 Continue\r\n\r\n");
            ASSERT_TRUE(connection.send(c.body));
        }
        reply += connection.read_until("\r\n\r\n5", 5000);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200")) << reply;
        EXPECT_EQ(reply.find("100 Continue", 20), std::string::npos) << "told twice: " << reply;
        EXPECT_TRUE(reply.ends_with("\r\n\r\n5")) << reply;
        EXPECT_FALSE(connection.server_spoke(200)) << "the connection was closed after the call";
    }
}

class ShortHeadTest : public ServerTest {
protected:
    ShortHeadTest() { head_timeout_ = 300ms; }
};

// The head's time runs from the opening, whatever arrives: a connection that sent nothing waits
// no keep-alive period for its first byte and is closed unanswered, and one whose head is cut
// short gets its 400 and no second wait.
TEST_F(ShortHeadTest, AConnectionWithoutAWholeHeadSoonAfterOpeningIsClosed) {
    const struct {
        std::string_view start;
        std::string_view reply;
    } cases[] = {{"", ""},
                 {"GET / HTTP/1.1\r\n", "HTTP/1.1 400"},
                 {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n", "HTTP/1.1 400"}};
    for (const auto& c : cases) {
        testing::HeldConnection connection(static_cast<std::uint16_t>(port_), c.start);
        ASSERT_TRUE(connection.open());
        const std::string reply = connection.read_all(5000);
        EXPECT_TRUE(reply.starts_with(c.reply) && (c.reply.empty() == reply.empty())) << c.start << ": " << reply;
        EXPECT_TRUE(connection.server_spoke(0)) << "not closed after \"" << c.start << "\"";
    }
}

// A caller the door refuses gets its refusal and loses the connection, rather than keeping it
// (and a thread) for a next request.
TEST_F(ServerTest, ARefusedCallerIsAnsweredAndItsConnectionClosed) {
    const struct Case {
        std::string request;
        std::string_view status;
    } cases[] = {
        {fmt::format("GET / HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", port_), "HTTP/1.1 401"},
        {fmt::format("GET / HTTP/1.1\r\nHost: evil.example:{}\r\nX-Ruvek-Token: {}\r\n\r\n", port_, token_),
         "HTTP/1.1 403"},
    };
    for (const Case& c : cases) {
        testing::HeldConnection connection(static_cast<std::uint16_t>(port_), c.request);
        ASSERT_TRUE(connection.open());
        const std::string reply = connection.read_all(3000);
        EXPECT_TRUE(reply.starts_with(c.status)) << reply;
        EXPECT_TRUE(connection.server_spoke(0)) << "kept open after " << c.status;
    }
}

TEST(ServerQuit, AQuitBeforeTheListenerRunsStillEndsTheServer) {
    // Told to quit the moment it is bound, the server stops before its listener has begun; the
    // library's stop is then no stop at all unless the server waits for the listener first.
    EchoHandler handler;
    std::future<int> server = std::async(std::launch::async, [&] {
        return run_server(handler, {0, nullptr}, [](FrontDoor& door) { door.quit(7); });
    });
    ASSERT_EQ(server.wait_for(30s), std::future_status::ready) << "the server did not end after its quit";
    EXPECT_EQ(server.get(), 7);
}

TEST_F(ServerTest, PageLoadTradesTheAddressTokenForACookie) {
    const httplib::Result first = client().Get(fmt::format("/?token={}&view=2", token_));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 303);
    EXPECT_EQ(first->get_header_value("Location"), "/?view=2");
    const std::string cookie = first->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);

    const httplib::Result page = client().Get("/", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
    EXPECT_TRUE(page->get_header_value("Content-Security-Policy").starts_with("default-src 'self'"));
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");

    // The path is decoded once, by the store's rules: an encoded slash finds the file, an encoded
    // percent sign stays one.
    const httplib::Headers with_token{{"X-Ruvek-Token", token_}};
    const httplib::Result encoded = client().Get("/js%2Fbase%2Fstate.js", with_token);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->get_header_value("Content-Type"), "text/javascript");
    const httplib::Result twice = client().Get("/js%252Fbase%252Fstate.js", with_token);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->get_header_value("Content-Type"), "text/html");

    const httplib::Result without = client().Get("/js/base/state.js");
    ASSERT_TRUE(without);
    EXPECT_EQ(without->status, 401);
}

TEST_F(ServerTest, NumberedCallsReachTheHandlerInThePagesOrder) {
    std::vector<std::thread> senders;
    for (int number = 5; number >= 1; --number) {
        senders.emplace_back([this, number] {
            const auto result = call("echo", std::to_string(number),
                                     {{"X-Ruvek-Session", "page"}, {"X-Ruvek-Seq", std::to_string(number)}});
            EXPECT_TRUE(result && result->status == 200);
        });
        std::this_thread::sleep_for(10ms);
    }
    for (std::thread& sender : senders)
        sender.join();
    std::lock_guard lock(handler_.mutex);
    EXPECT_EQ(handler_.calls, (std::vector<std::string>{"echo 1", "echo 2", "echo 3", "echo 4", "echo 5"}));
}

TEST_F(ServerTest, EmittedEventsReachTheOpenStreamAtOnceEvenWhenCompressionIsOffered) {
    std::promise<void> opened;
    std::promise<std::string> received;
    std::thread listener([&] {
        std::string seen;
        bool open = false;
        // Browsers offer compression; a compressed stream would hold events back in its buffer.
        const httplib::Headers headers{{"X-Ruvek-Token", token_}, {"Accept-Encoding", "gzip, deflate, br"}};
        client().Get("/events", headers, [&](const char* data, std::size_t size) {
            seen.append(data, size);
            if (!open && seen.starts_with(": open\n\n")) {
                open = true;
                opened.set_value();
            }
            if (seen.find("\n\n", seen.find("event: progress")) == std::string::npos)
                return true;
            received.set_value(seen);
            return false;
        });
    });
    const bool was_opened = opened.get_future().wait_for(10s) == std::future_status::ready;
    if (was_opened)
        handler_.door.load()->emit("progress", R"({"done":1})");
    std::future<std::string> frames = received.get_future();
    const bool arrived = was_opened && frames.wait_for(10s) == std::future_status::ready;
    handler_.door.load()->quit(0); // ends the stream, so the listener returns whatever happened
    listener.join();
    ASSERT_TRUE(was_opened);
    ASSERT_TRUE(arrived);
    EXPECT_NE(frames.get().find("event: progress\ndata: {\"done\":1}\n\n"), std::string::npos);
}

// The page's next call after a pause goes over the connection it already has, and a quit still
// ends the server while that connection stands idle.
TEST_F(ServerTest, AConnectionIdleLongerThanASecondCarriesTheNextCallAndAQuitStillEnds) {
    const std::string request = fmt::format("POST /invoke/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Ruvek-Token: {}\r\n"
                                            "Content-Type: application/json\r\nContent-Length: 7\r\n\r\n",
                                            port_, token_);
    testing::HeldConnection connection(static_cast<std::uint16_t>(port_), request + R"({"a":1})");
    ASSERT_TRUE(connection.open());
    EXPECT_NE(connection.read_all(300).find(R"({"a":1})"), std::string::npos);
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(connection.send(request + R"({"a":2})"));
    const std::string second = connection.read_all(300);
    EXPECT_NE(second.find("HTTP/1.1 200"), std::string::npos) << second;
    EXPECT_NE(second.find(R"({"a":2})"), std::string::npos) << second;
    handler_.door.load()->quit(3);
    ASSERT_EQ(server_.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(server_.get(), 3);
}

// A reply written as it goes stops being written once its reader has gone: the page closed in
// the middle of a large import's reply leaves no thread writing the rest into nowhere.
TEST_F(ServerTest, AReplyInPiecesStopsWhenItsReaderLeaves) {
    std::future<void> stopped = handler_.endless_stopped.get_future();
    {
        const std::string request = fmt::format("POST /invoke/endless HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Ruvek-Token: {}\r\n"
                                                "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{{}}",
                                                port_, token_);
        testing::HeldConnection connection(static_cast<std::uint16_t>(port_), request);
        ASSERT_TRUE(connection.open());
        const std::string head = connection.read_until("\r\n\r\n", 10000);
        EXPECT_NE(head.find("HTTP/1.1 200"), std::string::npos) << head;
        EXPECT_NE(head.find("Transfer-Encoding: chunked"), std::string::npos) << head;
    }
    EXPECT_EQ(stopped.wait_for(60s), std::future_status::ready);
}

// A writer that fails half-way through its reply cuts the reply short, which its reader sees as
// a failed call, and the door goes on answering: the failure must not end the program.
TEST_F(ServerTest, AReplyInPiecesWhoseWriterFailsEndsShortAndTheDoorGoesOn) {
    const httplib::Result broken = call("broken", "{}");
    // Cut short: the chunked body never ends, so no reply arrives whole.
    EXPECT_FALSE(broken) << broken->status << " " << broken->body;
    const httplib::Result after = call("echo", R"({"a":1})");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(after->body, R"({"a":1})");
}

TEST_F(ServerTest, QuitAnswersTheCallThenEndsWithItsCode) {
    const httplib::Result result = call("quit", "{}");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "null");
    ASSERT_EQ(server_.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(server_.get(), 7);
}

TEST_F(ServerTest, PageFilesGoOutAsTheirBuiltBrotliStreamWhenTheBrowserTakesBrotli) {
    const AssetStore store(embedded_assets());
    const std::string key = "/js/base/state.js";
    const auto stream = store.compressed(key);
    ASSERT_TRUE(stream);
    struct Case {
        std::string_view accept;
        bool brotli;
    };
    const Case cases[] = {{"gzip, deflate, br", true}, {"BR", true}, {"br;q=0.5", true}, {"", false}, {"gzip", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.accept));
        httplib::Client plain = client();
        plain.set_decompress(false);
        httplib::Headers headers{{"X-Ruvek-Token", token_}};
        if (!c.accept.empty())
            headers.emplace("Accept-Encoding", std::string(c.accept));
        const httplib::Result result = plain.Get(key, headers);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
        EXPECT_EQ(result->get_header_value("Vary"), "Accept-Encoding");
        if (c.brotli) {
            EXPECT_EQ(result->get_header_value("Content-Encoding"), "br");
            EXPECT_EQ(result->body, std::string(reinterpret_cast<const char*>(stream->data()), stream->size()));
        } else if (result->get_header_value("Content-Encoding").empty()) {
            EXPECT_EQ(result->body, store.lookup(key).value());
        }
    }

    // The page itself is answered from its repaired text, which has no built stream: it goes out
    // as it is rather than compressed anew for every load.
    httplib::Client plain = client();
    plain.set_decompress(false);
    const httplib::Result page = plain.Get("/", {{"X-Ruvek-Token", token_}, {"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Encoding"), "");
    EXPECT_NE(page->body.find("<html"), std::string::npos);
}

TEST_F(ServerTest, PageFilesAreKeptUntilTheirTagChangesAndThePageIsNeverKept) {
    const AssetStore store(embedded_assets());
    const std::string core = store.entity_tag("/js/base/state.js").value();
    const std::string bundle = store.entity_tag("/js/bundle.js").value();
    EXPECT_NE(core, bundle);
    EXPECT_FALSE(store.entity_tag("/js/no-such-file.js"));
    struct Case {
        std::string_view path;
        std::string if_none_match;
        int status;
        std::string_view cache_control;
        std::string tag;
    };
    const Case cases[] = {
        {"/js/base/state.js", "", 200, "no-cache", core},
        {"/js/base/state.js", core, 304, "no-cache", core},
        {"/js/base/state.js", "W/" + core, 304, "no-cache", core},
        {"/js/base/state.js", fmt::format("{}, {}", bundle, core), 304, "no-cache", core},
        {"/js/base/state.js", bundle, 200, "no-cache", core},
        {"/js/bundle.js", bundle, 304, "no-cache", bundle},
        {"/", core, 200, "no-store", ""},
        {"/no/such/page", core, 200, "no-store", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.path, c.if_none_match));
        httplib::Headers headers{{"X-Ruvek-Token", token_}};
        if (!c.if_none_match.empty())
            headers.emplace("If-None-Match", c.if_none_match);
        const httplib::Result result = client().Get(std::string(c.path), headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->get_header_value_count("Cache-Control"), 1U);
        EXPECT_EQ(result->get_header_value("Cache-Control"), c.cache_control);
        EXPECT_EQ(result->get_header_value("ETag"), c.tag);
        EXPECT_EQ(result->body.empty(), c.status == 304);
    }
}

} // namespace
} // namespace quav::platform
