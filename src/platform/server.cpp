#include "platform/server.hpp"

#include "platform/asset_answer.hpp"
#include "platform/close_signal.hpp"
#include "platform/dialogs.hpp"
#include "platform/guarded_http_server.hpp"
#include "platform/loopback_port.hpp"
#include "base/reply_memory.hpp"
#include "platform/request_guard.hpp"
#include "platform/request_order.hpp"
#include "platform/server_events.hpp"

#include <httplib.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <fmt/format.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quav::platform {

namespace {

// Whether an Accept-Encoding header lets the answer come as Brotli: "br" listed without "q=0".
bool accepts_brotli(std::string_view header) {
    auto trim = [](std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        return text;
    };
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view coding = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const std::size_t semicolon = coding.find(';');
        const std::string_view name = trim(coding.substr(0, semicolon));
        if (name.size() != 2 || (name[0] | 0x20) != 'b' || (name[1] | 0x20) != 'r') continue;
        if (semicolon == std::string_view::npos) return true;
        const std::string_view weight = trim(coding.substr(semicolon + 1));
        return !(weight == "q=0" || weight == "q=0.0" || weight == "q=0.00" || weight == "q=0.000");
    }
    return false;
}

// Requests one connection carries before the server closes it; the library's own 5 made the page
// open a new connection for every fifth call.
constexpr std::size_t kKeepAliveRequests = 100000;
// How long a connection may stay idle between two calls.
constexpr time_t kKeepAliveSeconds = 60;
// Imports send whole files as arguments; anything larger is refused before it is read.
constexpr std::size_t kMaxArguments = 256u << 20;
// How long a quit waits for replies still being written, so the quit_app call gets its answer.
constexpr std::chrono::seconds kQuitGrace{3};

class ServerDoor final : public FrontDoor {
public:
    void emit(std::string event, std::string payload_json) override {
        streams.publish(event_stream_frame(event, payload_json));
    }

    void quit(int exit_code) override {
        {
            std::lock_guard lock(mutex_);
            if (quitting_)
                return;
            quitting_ = true;
            exit_code_ = exit_code;
        }
        changed_.notify_all();
    }

    int wait_for_quit() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return quitting_; });
        return exit_code_;
    }

    bool quitting() {
        std::lock_guard lock(mutex_);
        return quitting_;
    }

    EventStreams streams;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool quitting_ = false;
    int exit_code_ = 0;
};

// One call's reply, handed over from whatever thread the handler answers on.
class PendingReply {
public:
    // `number`: counts the answer in its session's order as it is given (RequestOrder::answered),
    // under this slot's lock, so a reply given twice is counted once.
    explicit PendingReply(std::function<std::uint64_t()> number) : number_(std::move(number)) {}

    void set(CommandReply reply) {
        {
            std::lock_guard lock(mutex_);
            if (reply_)
                return;
            reply_ = std::move(reply);
            answer_ = number_();
        }
        changed_.notify_all();
    }
    // Read once `wait_for` has answered the reply.
    std::uint64_t answer() {
        std::lock_guard lock(mutex_);
        return answer_;
    }
    // The reply is handed over, not copied: its body is the whole answer, many megabytes for the
    // snapshot of a large model. The one waiting asks no more once it has it; a later `set` still finds
    // the slot taken.
    std::optional<CommandReply> wait_for(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, wait, [&] { return reply_.has_value(); });
        if (!reply_)
            return std::nullopt;
        return std::move(reply_);
    }

private:
    std::function<std::uint64_t()> number_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<CommandReply> reply_;
    std::uint64_t answer_ = 0;
};

// Counts a command call from its arrival until its reply has been written out, so that a quit
// waits for the answer to the call that asked for it: once the server stops, it drops whatever a
// content provider has not written yet.
class CallInFlight {
public:
    explicit CallInFlight(std::atomic<int>& count) : count_(count) { ++count_; }
    ~CallInFlight() { --count_; }
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;

private:
    std::atomic<int>& count_;
};

// Sends `body` as it is; `call`, when given, lives until the body is written. The server
// compresses any body it is handed when the browser takes Brotli or gzip, at Brotli's slowest
// setting: the snapshot of a large model took hundreds of times as long that way as plain, and on
// loopback nothing is gained by making it smaller. A content provider of known length is left
// alone.
void send_plain(httplib::Response& response, int status, std::string body, const std::string& content_type,
                std::shared_ptr<CallInFlight> call = nullptr) {
    response.status = status;
    if (body.empty()) {
        response.set_content(std::string(), content_type);
        return;
    }
    const std::size_t size = body.size();
    auto held = std::make_shared<base::SentReply>(std::move(body));
    response.set_content_provider(
        size, content_type,
        [held = std::move(held), call = std::move(call)](std::size_t offset, std::size_t length,
                                                         httplib::DataSink& sink) {
            return sink.write(held->text.data() + offset, length);
        });
}

// Sends a reply written as it goes (`CommandReply::pieces`) in chunks, its length unknown ahead as
// it was never written whole. The type names its character set: the server compresses a chunked
// body of the bare JSON type, as it would a whole one (see send_plain).
void send_pieces(httplib::Response& response, ReplyPieces pieces, std::shared_ptr<CallInFlight> call) {
    response.status = 200;
    auto held = std::make_shared<ReplyPieces>(std::move(pieces));
    response.set_chunked_content_provider(
        "application/json; charset=utf-8",
        [held = std::move(held), call = std::move(call)](std::size_t, httplib::DataSink& sink) {
            bool open = true;
            if (*held) {
                ReplyPieces writing = std::move(*held);
                *held = nullptr;
                std::size_t sent = 0;
                // The status went out with the first piece: a writer that fails half-way can
                // only cut the reply short, which the page reads as a failed call.
                try {
                    writing([&](std::string_view piece) {
                        sent += piece.size();
                        return open = open && sink.write(piece.data(), piece.size());
                    });
                } catch (...) {
                    open = false;
                }
                // What the reply was written from (a large import's summary and snapshot) goes
                // here, and its pages with it, as a whole reply's text does (SentReply).
                writing = nullptr;
                base::after_reply_sent(sent);
            }
            if (open) sink.done();
            return open;
        });
}

void refuse(httplib::Response& response, int status, std::string_view text,
            std::shared_ptr<CallInFlight> call = nullptr) {
    send_plain(response, status, std::string(text), "text/plain; charset=utf-8", std::move(call));
}

std::optional<std::uint64_t> request_number(const httplib::Request& request, bool& malformed) {
    malformed = false;
    if (!request.has_header("X-Ruvek-Seq"))
        return std::nullopt;
    const std::string text = request.get_header_value("X-Ruvek-Seq");
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    malformed = error != std::errc() || end != text.data() + text.size() || value == 0;
    return value;
}

Refusal refusal_of(const RequestGuard& guard, const httplib::Request& request) {
    const std::string host = request.get_header_value("Host");
    const std::string origin = request.get_header_value("Origin");
    const std::string token_header = request.get_header_value("X-Ruvek-Token");
    const std::string token_query = request.get_param_value("token");
    const std::string cookie = request.get_header_value("Cookie");
    return guard.check({host, origin, request.has_header("Origin"), token_header, token_query, cookie});
}

// The query without its token, so the address bar and history keep no secret.
std::string without_token(const httplib::Request& request) {
    std::string query;
    for (const auto& [name, value] : request.params) {
        if (name == "token")
            continue;
        query += fmt::format("{}{}={}", query.empty() ? '?' : '&', httplib::detail::encode_query_param(name),
                             httplib::detail::encode_query_param(value));
    }
    return request.path + query;
}

} // namespace

int run_server(CommandHandler& handler, const ServerOptions& options, std::function<void(FrontDoor&)> on_ready) {
    // A page that closes its connection mid-answer must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    GuardedHttpServer server(options.head_timeout);
    // A user reads and types for longer than a second between two edits; with the connection
    // closed after a second of quiet, nearly every edit waited for a new one. An idle connection
    // no longer holds up the end of the program: it lets go as soon as the server stops.
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_keep_alive_max_count(kKeepAliveRequests);
    // A reply goes out as a header write and a body write. With Nagle's algorithm the body waits
    // for the acknowledgement of the header, which the browser delays by 40 ms, many times what
    // one of the page's small calls takes. Set on the listening socket, the option
    // passes to every socket it accepts.
    server.set_tcp_nodelay(true);
    // A second Ruvek on the same port would otherwise answer half of the page's calls with its
    // own token and model.
    keep_port_to_ourselves(server);
    server.set_payload_max_length(kMaxArguments);
    constexpr const char* kLoopback = "127.0.0.1";
    int port = options.port;
    if (port == 0)
        port = server.bind_to_any_port(kLoopback);
    else if (!server.bind_to_port(kLoopback, port))
        port = -1;
    if (port <= 0) {
        std::fprintf(stderr, "ruvek: cannot listen on %s:%u (is another Ruvek running? try --port)\n", kLoopback,
                     static_cast<unsigned>(options.port));
        return 101;
    }
    server.widen_backlog();

    const RequestGuard guard(make_start_token(), static_cast<std::uint16_t>(port));
    const AssetStore store(embedded_assets());
    ServerDoor door;
    // Shared with the replies' slots: a command still running on a worker may answer after the
    // server has stopped.
    const auto order = std::make_shared<RequestOrder>();
    std::atomic<int> in_flight = 0;

    // A connection that may not talk to us gets its refusal and is closed: were it kept for its
    // next request, enough of them would take every thread the page's calls need.
    server.set_connection_keeper(
        [&guard](const httplib::Request& request) { return refusal_of(guard, request) == Refusal::none; });
    server.set_pre_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        response.set_header("Referrer-Policy", "no-referrer");
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("X-Frame-Options", "DENY");
        switch (refusal_of(guard, request)) {
        case Refusal::none:
            break;
        case Refusal::foreign_host:
            refuse(response, 403, "requests must name 127.0.0.1 as their host");
            return httplib::Server::HandlerResponse::Handled;
        case Refusal::foreign_origin:
            refuse(response, 403, "requests from other sites are refused");
            return httplib::Server::HandlerResponse::Handled;
        case Refusal::missing_token:
            refuse(response, 401, "open the address that Ruvek printed at start; it carries the access token");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The token arrived in the address: keep it in a cookie for the page's own requests and
        // take it out of the address.
        if (request.method == "GET" && guard.is_token(request.get_param_value("token"))) {
            response.set_header("Set-Cookie",
                                fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict", guard.cookie_name(), guard.token()));
            response.set_redirect(without_token(request), 303);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Get("/events", [&](const httplib::Request&, httplib::Response& response) {
        const EventStreams::Handle stream = door.streams.open();
        response.set_chunked_content_provider(
            "text/event-stream",
            [&door, stream](std::size_t offset, httplib::DataSink& sink) {
                // A first line at once tells the page (and any check) that the stream is open.
                if (offset == 0) {
                    constexpr std::string_view kOpened = ": open\n\n";
                    return sink.write(kOpened.data(), kOpened.size());
                }
                const std::optional<std::string> frames = door.streams.next(
                    stream, std::chrono::duration_cast<std::chrono::milliseconds>(EventStreams::kKeepAlive));
                if (!frames) {
                    sink.done();
                    return true;
                }
                const std::string text = frames->empty() ? std::string(": keep-alive\n\n") : *frames;
                return sink.write(text.data(), text.size());
            },
            [&door, stream](bool) { door.streams.close(stream); });
    });

    // The page interface's version read in this door; the desktop window puts it into the page.
    server.Get("/app/version", [&](const httplib::Request&, httplib::Response& response) {
        send_plain(response, 200, options.app_version, "text/plain; charset=utf-8");
    });

    // Whether saves and opens can ask through the program's own dialogs; without them the pages
    // use the browser's downloads and file pickers.
    server.Get("/app/file-dialogs", [&](const httplib::Request&, httplib::Response& response) {
        send_plain(response, 200, dialogs_shown() ? "native" : "browser", "text/plain; charset=utf-8");
    });

    server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        // The path as it came over the wire: `request.path` is already decoded once, and the
        // store's rules decode it themselves ("%2541" must stay "%41", not become "A").
        const std::string_view target = request.target;
        AssetAnswer answer = answer_asset(store, target.substr(0, target.find('?')));
        response.set_header("Vary", "Accept-Encoding");
        if (answer.content_security_policy)
            response.set_header("Content-Security-Policy", *answer.content_security_policy);
        // The scripts, style sheets and fonts may be kept, as long as the browser asks each time
        // whether its copy is still the program's: Chromium keeps a script's compiled code beside
        // its cached copy, and a reload of the page then starts its scripts in a fifth of the
        // time. Pages stay uncached; each one carries its policy and the token's exchange.
        if (const auto tag = answer.content_security_policy ? std::nullopt : store.entity_tag(answer.key)) {
            response.headers.erase("Cache-Control");
            response.set_header("Cache-Control", "no-cache");
            response.set_header("ETag", *tag);
            if (request.get_header_value("If-None-Match").find(*tag) != std::string::npos) {
                response.status = 304;
                return;
            }
        }
        // A browser that takes Brotli gets the stream built into the program; left to the
        // server, every answer would be compressed again at Brotli's slowest setting, slowest
        // for the icon table and again for each load of the page. Pages are answered
        // from their decoded text, which the store may have repaired, as they are.
        const auto stream = answer.content_security_policy ? std::nullopt : store.compressed(answer.key);
        if (stream && accepts_brotli(request.get_header_value("Accept-Encoding"))) {
            response.set_header("Content-Encoding", "br");
            response.set_content_provider(
                stream->size(), answer.content_type,
                [bytes = *stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(reinterpret_cast<const char*>(bytes.data()) + offset, length);
                });
            return;
        }
        send_plain(response, 200, std::move(answer.body), answer.content_type);
    });

    // Any name goes on to the handler, which answers a name that is no command with the frame's
    // own text: "undo " (sent as "undo%20") is such a name, not a missing page.
    server.Post(R"(/invoke/(.*))", [&](const httplib::Request& request, httplib::Response& response) {
        bool malformed = false;
        const std::optional<std::uint64_t> number = request_number(request, malformed);
        if (malformed)
            return refuse(response, 400, "X-Ruvek-Seq must be a whole number from 1");
        const std::string session = request.get_header_value("X-Ruvek-Session").substr(0, 128);
        switch (order->wait_turn(session, number)) {
        case RequestOrder::Turn::granted:
            break;
        case RequestOrder::Turn::stale:
            return refuse(response, 409, "this call came too late and was not run; please try again");
        case RequestOrder::Turn::stopped:
            return refuse(response, 503, "Ruvek is closing");
        }
        auto call = std::make_shared<CallInFlight>(in_flight);
        auto pending = std::make_shared<PendingReply>([order, session] { return order->answered(session); });
        try {
            handler.invoke_in_pieces(request.matches[1].str(), request.body.empty() ? std::string("{}") : request.body,
                                     [pending](CommandReply reply) { pending->set(std::move(reply)); });
        } catch (const std::exception& error) {
            pending->set({false, error.what()});
        } catch (...) {
            pending->set({false, "the command failed"});
        }
        order->done(session, number);

        std::optional<CommandReply> reply;
        std::optional<std::chrono::steady_clock::time_point> quit_seen;
        while (!(reply = pending->wait_for(std::chrono::milliseconds(200)))) {
            if (!quit_seen && door.quitting())
                quit_seen = std::chrono::steady_clock::now();
            if (quit_seen && std::chrono::steady_clock::now() - *quit_seen > kQuitGrace)
                break;
        }
        if (!reply)
            return refuse(response, 503, "Ruvek is closing", std::move(call));
        // The page hands the replies on in this order (see RequestOrder::answered).
        response.set_header("X-Ruvek-Answer", std::to_string(pending->answer()));
        if (reply->ok && reply->pieces) return send_pieces(response, std::move(reply->pieces), std::move(call));
        if (reply->ok)
            return send_plain(response, 200, std::move(reply->body), "application/json", std::move(call));
        refuse(response, 400, reply->body, std::move(call));
    });

    if (on_ready)
        on_ready(door);
    // SIGUSR1 asks to close, as the window's close button does; the decision may keep the
    // program running (unsaved changes) and ask the page instead.
    CloseSignal close_signal;
    std::thread close_watcher([&] {
        while (!door.quitting()) {
            if (close_signal.wait(std::chrono::milliseconds(200)) && handler.close_requested())
                door.quit(0);
        }
    });
    std::atomic<bool> listener_returned = false;
    std::thread listener([&] {
        server.listen_after_bind();
        listener_returned = true;
    });
    if (options.announce != nullptr) {
        std::fprintf(options.announce, "Ruvek is ready at http://%s:%d/?token=%s\n", kLoopback, port,
                     guard.token().c_str());
        std::fflush(options.announce);
    }

    const int exit_code = door.wait_for_quit();
    // Let the call that asked to quit (and any other in hand) write its answer first.
    const auto deadline = std::chrono::steady_clock::now() + kQuitGrace;
    while (in_flight > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    order->stop();
    door.streams.close_all();
    // The library's stop does nothing until its listener is running, and a quit that came first
    // (a test that is done at once, on a loaded machine) would leave the listener waiting for
    // connections for ever.
    while (!server.is_running() && !listener_returned)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.stop();
    listener.join();
    close_watcher.join();
    return exit_code;
}

} // namespace quav::platform
