// Work over a range split into shares, one for each core the process may use, for the passes
// over a large model that read every record on their own (a code scan's million lines): on one
// thread they held the program's tail while the other cores waited.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quav::base {

// The cores this process may run on (its affinity, else the machine's), at least one.
[[nodiscard]] std::size_t usable_cores();

// Runs `work(from, to)` over the shares of [0, count), the first on the caller's thread and the
// others on threads of their own, one for each usable core (at most eight); a count below `least`
// stays whole on the caller's thread, where threads would cost more than they save. Each share
// writes only what its own indexes own. A share that throws has the first failure thrown here
// once every share has stopped, since the others read what the caller holds.
void in_shares(std::size_t count, std::size_t least, const std::function<void(std::size_t, std::size_t)>& work);

// Runs `make(from, to, text)` over the pieces of [0, count), `piece` indexes each, on threads of
// their own (one for each usable core, at most eight), and hands each piece's text to `take` on
// the caller's thread in the pieces' order, while no more than two pieces for each thread wait
// to be taken: a text as large as a code scan's model is written on every core and sent as it
// comes, never held whole. A single piece, or a single core, is made on the caller's thread.
// What `make` or `take` throws is thrown here once the other threads have stopped.
void texts_in_order(std::size_t count, std::size_t piece,
                    const std::function<void(std::size_t, std::size_t, std::string&)>& make,
                    const std::function<void(std::string_view)>& take);

} // namespace quav::base
