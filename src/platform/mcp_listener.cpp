#include "platform/mcp_listener.hpp"

#include "platform/guarded_http_server.hpp"
#include "platform/loopback_port.hpp"
#include "base/reply_memory.hpp"
#include "platform/request_guard.hpp"

#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quav::platform {

namespace {

// The origin of the pages the desktop window serves (window.cpp).
constexpr std::string_view kPageOrigin = "ruvek://app";

constexpr std::string_view kWebPagesRefused = R"({"error":"requests from web pages are not allowed"})";
constexpr std::string_view kTokenRefused =
    R"json({"error":"missing or wrong bearer token (Ruvek → AI → Assistant → Other AI apps)"})json";

// Why 127.0.0.1:port cannot be listened on, in the system's words: the embedded server only
// says that it could not.
std::string bind_failure(std::uint16_t port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) return std::strerror(errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reason = "the address cannot be used";
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) reason = std::strerror(errno);
    else if (::listen(probe, 1) != 0) reason = std::strerror(errno);
    ::close(probe);
    return reason;
}

// An origin is a scheme, a host and a port, nothing more: compared by its start, a page at
// "http://127.0.0.1:1.evil.example" passed for a loopback one. Any loopback port is admitted, so
// that a local tool's own page can use the endpoint.
bool admitted_origin(std::string_view origin) {
    if (origin == kPageOrigin) return true;
    for (const std::string_view loopback : {"http://127.0.0.1:", "http://localhost:"}) {
        if (!origin.starts_with(loopback)) continue;
        const std::string_view port = origin.substr(loopback.size());
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        return error == std::errc() && end == port.data() + port.size() && port.size() <= 5 && port.front() != '0' &&
               value <= 65535;
    }
    return false;
}

// Sent with its length known, so the server does not compress it: on loopback nothing is
// gained, and Brotli at its slowest setting costs more than the answer.
void send(httplib::Response& response, int status, std::optional<std::string> json) {
    response.status = status;
    if (!json) {
        response.set_content(std::string(), "text/plain");
        return;
    }
    const std::size_t size = json->size();
    auto held = std::make_shared<base::SentReply>(std::move(*json));
    response.set_content_provider(size, "application/json",
                                  [held = std::move(held)](std::size_t offset, std::size_t length,
                                                           httplib::DataSink& sink) {
                                      return sink.write(held->text.data() + offset, length);
                                  });
}

} // namespace

struct McpListener::State {
    explicit State(McpListenerOptions given) : options(std::move(given)), server(options.head_timeout) {}

    McpListenerOptions options;
    GuardedHttpServer server;
    std::uint16_t port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> serving{true};
    std::atomic<bool> finished{false};
    std::mutex one_at_a_time;
    std::once_flag stopped;

    struct Refusal {
        int status;
        std::optional<std::string> json;
    };

    // Checks in order: path, Origin, Host, token, protocol version, method; what a request that
    // is refused or needs no body is answered.
    [[nodiscard]] std::optional<Refusal> refusal(const httplib::Request& request) const {
        if (request.path != "/mcp") return Refusal{404, std::nullopt};
        const auto origins = request.headers.equal_range("Origin");
        for (auto it = origins.first; it != origins.second; ++it) {
            if (!admitted_origin(it->second)) return Refusal{403, std::string(kWebPagesRefused)};
        }
        const auto host = request.headers.find("Host");
        const std::string port_text = std::to_string(port);
        if (host == request.headers.end() ||
            (host->second != "127.0.0.1:" + port_text && host->second != "localhost:" + port_text))
            return Refusal{403, std::string(kWebPagesRefused)};
        const auto authorization = request.headers.find("Authorization");
        bool token_ok = false;
        if (authorization != request.headers.end() && authorization->second.starts_with("Bearer ")) {
            std::string_view given = authorization->second;
            given.remove_prefix(7);
            while (!given.empty() && std::isspace(static_cast<unsigned char>(given.front()))) given.remove_prefix(1);
            while (!given.empty() && std::isspace(static_cast<unsigned char>(given.back()))) given.remove_suffix(1);
            token_ok = equal_in_constant_time(given, options.token);
        }
        if (!token_ok) return Refusal{401, std::string(kTokenRefused)};
        // A client that negotiated a version names it on every later request; one this endpoint
        // does not speak is refused rather than answered in another.
        const auto version = request.headers.find("MCP-Protocol-Version");
        if (version != request.headers.end() &&
            std::ranges::find(options.protocol_versions, std::string_view(version->second)) ==
                options.protocol_versions.end())
            return Refusal{400, std::nullopt};
        if (request.method == "DELETE") return Refusal{200, std::nullopt};
        if (request.method != "POST") return Refusal{405, std::nullopt};
        return std::nullopt;
    }

    // Answers and returns true when the request is refused or needs no body.
    bool refuse(const httplib::Request& request, httplib::Response& response) const {
        auto refused = refusal(request);
        if (!refused) return false;
        send(response, refused->status, std::move(refused->json));
        return true;
    }

    void answer(std::string body, httplib::Response& response) {
        std::lock_guard lock(one_at_a_time);
        if (stopping) {
            send(response, 500, std::nullopt);
            return;
        }
        McpReply reply = options.handler(std::move(body));
        send(response, reply.status, std::move(reply.json));
    }
};

McpListener::McpListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

McpListener::~McpListener() { stop(); }

base::CoreResult<std::shared_ptr<McpListener>> McpListener::start(McpListenerOptions options) {
    auto state = std::make_unique<State>(std::move(options));
    State& s = *state;
    auto& server = s.server;
    // Bodies are counted as they arrive and refused past the limit here, with 400 rather than
    // the embedded server's own 413.
    keep_port_to_ourselves(server);
    server.set_payload_max_length(std::numeric_limits<std::size_t>::max());
    server.set_keep_alive_timeout(2);
    // A request refused on its head has no body read and closes its connection, so that no
    // caller without the token can hold a place here.
    server.set_connection_keeper([&s](const httplib::Request& request) { return !s.refusal(request).has_value(); });
    server.set_pre_routing_handler([&s](const httplib::Request& request, httplib::Response& response) {
        if (s.stopping) {
            send(response, 500, std::nullopt);
            return httplib::Server::HandlerResponse::Handled;
        }
        return s.refuse(request, response) ? httplib::Server::HandlerResponse::Handled
                                           : httplib::Server::HandlerResponse::Unhandled;
    });
    server.Post("/mcp", [&s](const httplib::Request&, httplib::Response& response,
                             const httplib::ContentReader& read) {
        std::string body;
        bool too_long = false;
        const bool read_all = read([&](const char* data, std::size_t length) {
            if (body.size() + length > kMcpBodyLimit) {
                too_long = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (too_long || !read_all) {
            // What is left of the body is not read, so this connection cannot carry another request.
            response.set_header("Connection", "close");
            send(response, 400, std::nullopt);
            return;
        }
        s.answer(std::move(body), response);
    });
    // A POST without a body never reaches the reader above.
    server.Post("/mcp", [&s](const httplib::Request&, httplib::Response& response) { s.answer({}, response); });

    if (s.options.port == 0) {
        const int bound = server.bind_to_any_port("127.0.0.1");
        if (bound <= 0) return std::unexpected(base::CoreError::io(bind_failure(0)));
        s.port = static_cast<std::uint16_t>(bound);
    } else {
        if (!server.bind_to_port("127.0.0.1", s.options.port))
            return std::unexpected(base::CoreError::io(bind_failure(s.options.port)));
        s.port = s.options.port;
    }
    server.widen_backlog();
    try {
        s.thread = std::thread([&s] {
            pthread_setname_np(pthread_self(), "mcp");
            s.server.listen_after_bind();
            s.serving = false;
            s.finished = true;
        });
    } catch (const std::system_error& error) {
        return std::unexpected(base::CoreError::io(std::string(error.what())));
    }
    return std::shared_ptr<McpListener>(new McpListener(std::move(state)));
}

void McpListener::stop() {
    if (!state_) return;
    std::call_once(state_->stopped, [this] {
        state_->stopping = true;
        // The library's stop does nothing until its loop has begun, and a stop right after the
        // start can come first: ask again until the serving thread has left.
        while (!state_->finished) {
            state_->server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (state_->thread.joinable()) state_->thread.join();
        state_->serving = false;
    });
}

std::uint16_t McpListener::port() const { return state_->port; }

bool McpListener::serving() const { return state_->serving; }

} // namespace quav::platform
