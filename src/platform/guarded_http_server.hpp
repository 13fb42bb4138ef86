// The HTTP server under the two loopback listeners (the browser door and the MCP endpoint). Any
// local process can open connections to them and send nothing, or a request line and nothing
// more; with the library's fixed pool of workers, each reading for up to five seconds per read,
// forty such connections kept the page and the AI applications waiting for half a minute. Here
// a new connection's first request line and headers are gathered by one watching thread for all
// connections at once, and must arrive whole within a short time of opening, or the connection
// is closed (a head begun gets a 400 first); only a connection with a whole head gets a thread (up to a generous cap).
// The body, once the headers are in, is read with the library's ordinary timeouts. The next
// requests of a kept connection are awaited on its thread: a listener that keeps only
// connections whose first request it accepted (`set_connection_keeper`) lets no stranger hold one.
#pragma once

#include "platform/connection_limits.hpp"

#include <httplib.h>

#include <functional>
#include <string>

namespace quav::platform {

class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(std::chrono::milliseconds head_timeout = kRequestHeadTimeout,
                               std::size_t most_threads = kMostConnectionThreads);

    // The library listens with room for five connections not yet accepted; under load a burst
    // beyond that waits a second or more for the system to retry each. Called once bound.
    void widen_backlog();

    // Asked with each request's head, before it is routed: false closes the connection once the
    // reply is out, rather than waiting on a thread for its next request. Keeps every connection
    // when unset.
    void set_connection_keeper(std::function<bool(const httplib::Request&)> keeps);

private:
    bool process_and_close_socket(socket_t sock) override;
    // Serves the requests of a connection whose first head (with whatever followed it) is `head`.
    void serve(socket_t sock, std::string head);

    std::chrono::milliseconds head_timeout_;
    std::function<bool(const httplib::Request&)> keeps_;
    // The watch for first heads of the listener running now; set when it starts listening.
    std::function<void(socket_t)> await_head_;
};

} // namespace quav::platform
