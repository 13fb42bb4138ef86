// The HTTP server under the two loopback listeners (the browser door and the MCP endpoint). Any
// local process can open connections to them and send nothing, or a request line and nothing
// more; with the library's fixed pool of workers, each reading for up to five seconds per read,
// forty such connections kept the page and the AI applications waiting for half a minute. Here
// every connection gets a thread of its own (up to a generous cap), and a request's line and
// headers must arrive whole within a short time; the body, once the headers are in, is read with
// the library's ordinary timeouts.
#pragma once

#include "platform/connection_limits.hpp"

#include <httplib.h>

namespace quav::platform {

class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(std::chrono::milliseconds head_timeout = kRequestHeadTimeout,
                               std::size_t most_threads = kMostConnectionThreads);

    // The library listens with room for five connections not yet accepted; under load a burst
    // beyond that waits a second or more for the system to retry each. Called once bound.
    void widen_backlog();

private:
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds head_timeout_;
};

} // namespace quav::platform
