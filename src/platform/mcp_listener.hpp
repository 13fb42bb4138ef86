// The HTTP side of the MCP endpoint: a loopback listener for JSON-RPC posts from AI applications
// on this computer. It admits a request only with our own Host and port, no Origin but a
// loopback or our own pages' one, and the bearer token made at start, because any web page the
// user visits can send requests to a loopback port and a rebinding DNS name can make them look
// same-origin. What the messages mean is the program's (app/mcp); this knows only HTTP.
#pragma once

#include "base/core_error.hpp"
#include "platform/connection_limits.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::platform {

// A body this large is still read; one byte more is refused.
inline constexpr std::size_t kMcpBodyLimit = 4 * 1024 * 1024;

struct McpReply {
    int status = 200;
    std::optional<std::string> json; // none: an empty body
};

// Called for each admitted POST, one at a time, with the whole body.
using McpBodyHandler = std::function<McpReply(std::string body)>;

struct McpListenerOptions {
    std::uint16_t port = 0; // 0: the system picks one
    std::string token;
    // Protocol versions a request may name in its MCP-Protocol-Version header.
    std::span<const std::string_view> protocol_versions;
    McpBodyHandler handler;
    std::chrono::milliseconds head_timeout = kRequestHeadTimeout;
};

class McpListener {
public:
    // Binds 127.0.0.1 and starts the serving thread "mcp"; the error is the system's text.
    [[nodiscard]] static base::CoreResult<std::shared_ptr<McpListener>> start(McpListenerOptions options);

    McpListener(const McpListener&) = delete;
    McpListener& operator=(const McpListener&) = delete;
    ~McpListener();

    // Refuses what arrives from now on, closes the listener and waits for the serving thread,
    // so the port can be listened on again at once.
    void stop();
    [[nodiscard]] std::uint16_t port() const;
    // False once the serving thread has ended, by a stop or by a failure of its own.
    [[nodiscard]] bool serving() const;

    struct State;

private:
    explicit McpListener(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace quav::platform
