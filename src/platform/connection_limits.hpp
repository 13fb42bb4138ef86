// What a connection to a loopback listener may cost: any local process can open connections to
// the browser door and the MCP endpoint and send nothing, or a request line and nothing more.
#pragma once

#include <chrono>
#include <cstddef>

namespace quav::platform {

// How long a request's line and headers may take to arrive: long enough for a client on a loaded
// machine, short enough that a held connection soon lets its thread go.
inline constexpr std::chrono::milliseconds kRequestHeadTimeout{3000};
// Connections served at once; beyond it they wait for a thread. Each open page holds one for its
// event stream.
inline constexpr std::size_t kMostConnectionThreads = 128;

} // namespace quav::platform
