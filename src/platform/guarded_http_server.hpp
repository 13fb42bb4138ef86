// The HTTP server under the two loopback listeners (the browser door and the MCP endpoint). Any
// local process can open connections to them and send nothing, or a request line and nothing
// more; with the library's fixed pool of workers, each reading for up to five seconds per read,
// forty such connections kept the page and the AI applications waiting for half a minute. Here
// a new connection's first request line and headers are gathered by one watching thread for all
// connections at once, and must arrive whole within a short time of opening, or the connection
// is closed (a head begun gets a 400 first); only a request ready to be answered gets a thread (up
// to a generous cap). The first part of a body, of a declared length or in chunks, is gathered by
// the same watch before that, all of it when small, and any body must be whole within an allowance
// that grows with what has arrived so far, or the connection is closed. A request whose body's end
// two readers could see in two places (a length and chunks at once, a framing field folded onto
// the line before it) is refused and closed. A kept
// connection goes back to the watch between two requests, so idle connections hold no thread. A
// listener that keeps only connections whose requests it accepts (`set_connection_keeper`) lets no
// stranger hold one, and has no stranger's body read.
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
    // Serves one request of a connection, whose head (with whatever followed it) is `head`;
    // `requests` is how many the connection may still send, this one included; `since` is when
    // its head was whole.
    void serve(socket_t sock, std::string head, std::size_t requests, std::chrono::steady_clock::time_point since);

    std::chrono::milliseconds head_timeout_;
    std::function<bool(const httplib::Request&)> keeps_;
    // The watch of the listener running now, for new connections and for kept ones between two
    // requests; set when it starts listening.
    std::function<void(socket_t)> await_head_;
    std::function<void(socket_t, std::string, std::size_t)> keep_idle_;
};

} // namespace quav::platform
