// The browser front door: `ruvek --serve [--port N]`. An HTTP server on 127.0.0.1 only that
// serves the embedded pages and takes commands as `POST /invoke/<command>`, pushing events as
// server-sent events on `GET /events`. A random token made at each start guards every request;
// requests with a foreign Host or Origin are refused, since any web page the user visits can
// reach a loopback port.
#pragma once

#include "platform/bridge.hpp"
#include "platform/connection_limits.hpp"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace quav::platform {

// Fixed, so that the pages' per-origin local storage (their preferences) survives restarts.
inline constexpr std::uint16_t kDefaultPort = 7420;

struct ServerOptions {
    std::uint16_t port = kDefaultPort;
    // Where the address to open (with the start token) is printed; nullptr prints nothing.
    std::FILE* announce = stdout;
    // The application version the pages read from `GET /app/version`.
    std::string app_version;
    std::chrono::milliseconds head_timeout = kRequestHeadTimeout;
};

// Reads `--serve [--port N]` from the command line. Returns nullopt-like `false` in `serve` when
// `--serve` is absent; `error` holds a message for a malformed port or an unknown argument.
// `help` is set by `--help` or `-h`, whatever else is given: the usage is all that is asked for.
struct ServeArguments {
    bool serve = false;
    bool help = false;
    ServerOptions options;
    std::string error;
};
[[nodiscard]] ServeArguments parse_serve_arguments(int argc, const char* const* argv);

// Binds 127.0.0.1:port, prints "Ruvek is ready at http://127.0.0.1:<port>/?token=<token>", and
// serves until FrontDoor::quit; returns the code given to quit, or 101 when the port cannot be
// bound (with a message on the standard error stream). `on_ready` runs once the socket is bound,
// before any command is handed on; the FrontDoor stays valid until `run_server` returns.
// Commands reach `handler` one at a time, in the order the page numbered them.
int run_server(CommandHandler& handler, const ServerOptions& options,
               std::function<void(FrontDoor&)> on_ready = {});

} // namespace quav::platform
