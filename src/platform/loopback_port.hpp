// Listening sockets that keep their port to themselves.
#pragma once

#include <httplib.h>

#include <sys/socket.h>

namespace quav::platform {

// The library would share the port with any other program of this user that asks
// (SO_REUSEPORT), and the system would then hand each connection to either: a second server on
// the same port would answer half of the calls with its own token. Only the address is reused,
// so a restart binds at once while a running server keeps its port.
inline void keep_port_to_ourselves(httplib::Server& server) {
    server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

} // namespace quav::platform
