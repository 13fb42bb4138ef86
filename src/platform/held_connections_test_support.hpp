// Raw connections to a loopback listener that send part of a request and then nothing: what a
// stalled or hostile local process does to the browser door and the MCP endpoint.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

namespace quav::platform::testing {

class HeldConnection {
public:
    // Connects to 127.0.0.1:port and sends `start`; `open()` is false when either failed.
    HeldConnection(std::uint16_t port, std::string_view start) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ < 0 || ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            !send(start))
            close();
    }
    HeldConnection(HeldConnection&& other) noexcept : socket_(other.socket_) { other.socket_ = -1; }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    HeldConnection& operator=(HeldConnection&&) = delete;
    ~HeldConnection() { close(); }

    [[nodiscard]] bool open() const { return socket_ >= 0; }

    bool send(std::string_view bytes) {
        return ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // Whether the server has answered or closed the connection, waiting at most `wait_ms`.
    [[nodiscard]] bool server_spoke(int wait_ms) const {
        pollfd one{.fd = socket_, .events = POLLIN, .revents = 0};
        return ::poll(&one, 1, wait_ms) > 0;
    }

    // What the server sent until it closed the connection (or `wait_ms` passed without a byte).
    [[nodiscard]] std::string read_all(int wait_ms) const {
        std::string text;
        char buffer[4096];
        while (server_spoke(wait_ms)) {
            const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    // What the server sent until `marker` arrived (or `wait_ms` passed without a byte), the
    // connection left open.
    [[nodiscard]] std::string read_until(std::string_view marker, int wait_ms) const {
        std::string text;
        char buffer[4096];
        while (text.find(marker) == std::string::npos && server_spoke(wait_ms)) {
            const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    void close() {
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
    }

    int socket_;
};

// `count` connections that each sent `start` (a request line, say) and are held open.
inline std::vector<HeldConnection> hold_connections(std::uint16_t port, std::size_t count, std::string_view start) {
    std::vector<HeldConnection> held;
    held.reserve(count);
    for (std::size_t i = 0; i < count; ++i) held.emplace_back(port, start);
    return held;
}

// The ends of heads, each with a few bytes of body after it, that either door refuses with 400
// and a close, since two readers of the request could end its body in two places: a length and
// chunks at once, a transfer coding other than chunks alone, a length that is not one number, a
// field folded onto the line before it or with a blank before its colon, which hides a framing
// field from a reader that does not unfold or trim it, and chunks that the library does not read to
// their end (trailer lines) or would misread (junk after a chunk's data, a size written as in C, a
// size line ended by a line feed alone). A request follows each, which must never be answered.
inline constexpr std::string_view kAmbiguousFramings[] = {
    "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
    "Transfer-Encoding: chunked\r\nContent-Length: 0\r\n\r\n1\r\n5\r\n0\r\n\r\n",
    "transfer-encoding: CHUNKED\r\ncontent-length: 40\r\n\r\n1\r\n5\r\n0\r\n\r\n",
    "Transfer-Encoding: gzip, chunked\r\n\r\n1\r\n5\r\n0\r\n\r\n",
    "Transfer-Encoding: identity\r\n\r\n",
    "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n5\r\n0\r\n\r\n",
    "Content-Length: 1\r\nContent-Length: 40\r\n\r\n5",
    "Content-Length: 1, 1\r\n\r\n5",
    "Content-Length: +1\r\n\r\n5",
    "Content-Length: 1\r\n Transfer-Encoding: chunked\r\n\r\n5",
    "Transfer-Encoding: chunked\r\n\tContent-Length: 1\r\n\r\n0\r\n\r\n",
    "X-Note: one\r\n two\r\nContent-Length: 1\r\n\r\n5",
    "Transfer-Encoding : chunked\r\nContent-Length: 1\r\n\r\n5",
    "Content-Length\t: 1\r\n\r\n5",
    ": chunked\r\nContent-Length: 1\r\n\r\n5",
    "Transfer-Encoding: chunked\r\n\r\n1\r\n5\r\n0\r\nX-Sum: 1\r\n\r\n",
    "Transfer-Encoding: chunked\r\n\r\n1\r\n5XX0\r\n\r\n",
    "Transfer-Encoding: chunked\r\n\r\n0x1\r\n5\r\n0\r\n\r\n",
    "Transfer-Encoding: chunked\r\n\r\n1\n5\r\n0\r\n\r\n",
};

// What `drip_and_call` saw: whether every call was answered, the longest one, and when the
// last connection was closed (none when some were still open at the end).
struct DripRun {
    bool answered = true;
    std::chrono::milliseconds longest_call{0};
    std::optional<std::chrono::milliseconds> all_closed;
};

// `count` connections that each sent `start` and then send one byte a second, for at most
// `most`: each second, `call` (true when answered as expected) is made once beside them, until
// the server has closed every one of them.
template <class Call>
DripRun drip_and_call(std::uint16_t port, std::size_t count, std::string_view start, Call call,
                      std::chrono::seconds most = std::chrono::seconds(10)) {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    auto held = hold_connections(port, count, start);
    std::vector<bool> closed(held.size(), false);
    DripRun run;
    for (auto second = began; Clock::now() - began < most; second += std::chrono::seconds(1)) {
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (!closed[i]) closed[i] = !held[i].open() || held[i].server_spoke(0) || !held[i].send("1");
        }
        if (std::ranges::all_of(closed, [](bool one) { return one; })) {
            run.all_closed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
            break;
        }
        const auto asked = Clock::now();
        run.answered = call() && run.answered;
        run.longest_call =
            std::max(run.longest_call, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked));
        std::this_thread::sleep_until(second + std::chrono::seconds(1));
    }
    return run;
}

} // namespace quav::platform::testing
