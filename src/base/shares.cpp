/*
 * Splits an index range over a few threads and brings results and failures back to the caller.
 * `in_shares` cuts the range once, into one block per thread, and waits for them all.
 * `texts_in_order` has its threads claim small pieces from a counter and pass the texts through a
 * ring of slots, which the caller empties in order; one mutex guards the ring, the counters and
 * the stop flag. Both functions wait for their threads before they throw what the work threw,
 * since the work may refer to the caller's data.
 */
#include "base/shares.hpp"

#include <sched.h>

#include "base/first_failure.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace quav::base {

std::size_t usable_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<std::size_t>(std::max(1, CPU_COUNT(&allowed)));
    // hardware_concurrency may answer 0 when the number is unknown, and callers divide by a thread
    // count taken from this result.
    return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

namespace {

constexpr std::size_t kMostThreads = 8;

} // namespace

void in_shares(std::size_t count, std::size_t least, const std::function<void(std::size_t, std::size_t)>& work) {
    const std::size_t threads = count < least ? 1 : std::min(usable_cores(), kMostThreads);
    // Rounded up so that no index is left over: 10 indexes on 4 threads give a share of 3, so
    // [0,3), [3,6), [6,9) and [9,10). The floor of 1 keeps the step below from being 0 when the
    // count is 0.
    const std::size_t share = std::max<std::size_t>(1, (count + threads - 1) / threads);
    std::vector<std::future<void>> others;
    for (std::size_t from = share; from < count; from += share)
        others.push_back(std::async(std::launch::async, work, from, std::min(count, from + share)));
    std::exception_ptr failed;
    try {
        if (count != 0) work(0, std::min(count, share));
    } catch (...) {
        failed = std::current_exception();
    }
    for (auto& other : others) {
        try {
            other.get();
        } catch (...) {
            // The failure kept is the first in share order, not in time: the caller's own, else
            // that of the lowest range. The loop goes on so that the remaining shares are waited
            // for too.
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
}

void texts_in_order(std::size_t count, std::size_t piece,
                    const std::function<void(std::size_t, std::size_t, std::string&)>& make,
                    const std::function<void(std::string_view)>& take) {
    piece = std::max<std::size_t>(piece, 1);
    // Rounded up, so 1001 indexes in pieces of 10 make 101 pieces. An empty range makes 0 pieces,
    // hence 0 threads, and falls to the plain loop below, which does nothing.
    const std::size_t pieces = (count + piece - 1) / piece;
    const std::size_t threads = std::min({usable_cores(), kMostThreads, pieces});
    if (threads <= 1) {
        std::string text;
        for (std::size_t from = 0; from < count; from += piece) {
            text.clear();
            make(from, std::min(count, from + piece), text);
            take(text);
        }
        return;
    }
    // Piece k waits in slot k % window until it is taken; a thread whose next piece has no free
    // slot waits for the caller, so the texts held at any time are bounded by the window.
    const std::size_t window = 2 * threads;
    struct Slot {
        std::string text;
        bool ready = false;
    };
    std::vector<Slot> slots(window);
    std::mutex mutex;
    std::condition_variable made;
    std::condition_variable taken;
    std::size_t next = 0;     // the next piece a thread starts on
    std::size_t consumed = 0; // the pieces taken so far
    bool stopped = false;     // a failure on either side: the threads leave
    FirstFailure failure;
    const auto work = [&] {
        failure.run([&] {
            for (;;) {
                std::size_t k = 0;
                {
                    std::unique_lock lock(mutex);
                    if (stopped || next == pieces) return;
                    k = next++;
                    // With 2 threads the window is 4: piece 5 shares slot 1 with piece 1, so it
                    // waits until `consumed` reaches 2. Pieces are claimed in order, so the one
                    // the caller needs next is within the window and cannot be held up here.
                    taken.wait(lock, [&] { return stopped || k < consumed + window; });
                    if (stopped) return;
                }
                std::string text;
                try {
                    // Runs without the lock, so that pieces are made in parallel.
                    make(k * piece, std::min(count, (k + 1) * piece), text);
                } catch (...) {
                    const std::lock_guard lock(mutex);
                    stopped = true;
                    made.notify_all();
                    taken.notify_all();
                    throw;
                }
                const std::lock_guard lock(mutex);
                slots[k % window].text = std::move(text);
                slots[k % window].ready = true;
                made.notify_all();
            }
        });
    };
    std::vector<std::thread> others;
    others.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) others.emplace_back(work);
    failure.run([&] {
        for (std::size_t k = 0; k < pieces; ++k) {
            std::string text;
            {
                std::unique_lock lock(mutex);
                made.wait(lock, [&] { return stopped || slots[k % window].ready; });
                // A piece that is ready is still taken after a stop; the caller leaves only when
                // the next one in order is absent.
                if (!slots[k % window].ready) return;
                text = std::move(slots[k % window].text);
                slots[k % window].ready = false;
            }
            try {
                take(text);
            } catch (...) {
                const std::lock_guard lock(mutex);
                stopped = true;
                taken.notify_all();
                throw;
            }
            const std::lock_guard lock(mutex);
            // Counted only after `take` returns, so the text being taken still fills a place in
            // the window.
            consumed = k + 1;
            taken.notify_all();
        }
    });
    // The threads use this function's locals by reference, so they are joined before a failure
    // leaves it.
    for (auto& other : others) other.join();
    failure.rethrow();
}

} // namespace quav::base
