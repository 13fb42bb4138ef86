#include "base/shares.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace quav::base {
namespace {

// Every index of the range is worked on exactly once, whether the range stays on the caller's
// thread (below its least, or empty) or is shared out, down to a range smaller than the cores.
TEST(InShares, WorksOnEveryIndexOnce) {
    struct Case {
        std::size_t count;
        std::size_t least;
    };
    constexpr Case kCases[] = {{0, 0}, {1, 0}, {3, 0}, {1000, 0}, {1000, 5000}, {100'003, 10}};
    for (const Case& c : kCases) {
        std::vector<std::atomic<int>> seen(c.count);
        in_shares(c.count, c.least, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) ++seen[i];
        });
        std::size_t wrong = 0;
        for (const auto& times : seen) wrong += times.load() == 1 ? 0 : 1;
        EXPECT_EQ(wrong, 0u) << c.count << " indexes, least " << c.least;
    }
}

// A share that throws, the caller's own here, has its failure reach the caller only once every
// other share is through: they read what the caller holds, which unwinding would free under them.
TEST(InShares, AFailureReachesTheCallerOnceEveryShareIsThrough) {
    if (usable_cores() < 2) GTEST_SKIP() << "one core: nothing is shared out";
    constexpr std::size_t kCount = 1'000'000;
    const std::size_t threads = std::min<std::size_t>(usable_cores(), 8);
    const std::size_t first_share = (kCount + threads - 1) / threads;
    std::atomic<std::size_t> done{0};
    EXPECT_THROW(in_shares(kCount, 0,
                           [&](std::size_t from, std::size_t to) {
                               if (from == 0) throw std::runtime_error("share failed");
                               for (std::size_t i = from; i < to; ++i) done.fetch_add(1, std::memory_order_relaxed);
                           }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), kCount - first_share);
}

// The pieces' texts reach the caller whole, once each and in order, whatever the count and the
// piece: an empty range, one piece (made on the caller's thread), a last piece cut short, and
// pieces enough for every thread to wait on the window several times over. No more of them are
// made and not yet taken than the window of two for each thread, the bound on what is held.
TEST(TextsInOrder, HandsEveryPiecesTextOnceInOrderWithinTheWindow) {
    struct Case {
        std::size_t count;
        std::size_t piece;
    };
    constexpr Case kCases[] = {{0, 10}, {7, 10}, {10, 10}, {1001, 10}, {20'000, 3}};
    const std::size_t window = 2 * std::min<std::size_t>(usable_cores(), 8);
    for (const Case& c : kCases) {
        std::string expected;
        for (std::size_t i = 0; i < c.count; ++i) expected += std::to_string(i) + ',';
        std::string got;
        std::atomic<std::size_t> waiting{0};
        std::size_t most_waiting = 0;
        std::mutex most_mutex;
        texts_in_order(
            c.count, c.piece,
            [&](std::size_t from, std::size_t to, std::string& text) {
                for (std::size_t i = from; i < to; ++i) text += std::to_string(i) + ',';
                const std::size_t now = ++waiting;
                const std::lock_guard lock(most_mutex);
                most_waiting = std::max(most_waiting, now);
            },
            [&](std::string_view text) {
                got += text;
                --waiting;
            });
        EXPECT_EQ(got, expected) << c.count << " indexes in pieces of " << c.piece;
        EXPECT_LE(most_waiting, window) << c.count << " indexes in pieces of " << c.piece;
    }
}

// A failure on either side, in a piece being made or in the caller taking one, stops the other
// threads and reaches the caller once they are through.
TEST(TextsInOrder, AFailureOnEitherSideReachesTheCaller) {
    constexpr std::size_t kCount = 100'000;
    constexpr std::size_t kPiece = 100;
    struct Case {
        const char* what;
        bool in_make;
    };
    for (const Case c : {Case{"a piece failing", true}, Case{"the caller failing", false}}) {
        std::size_t taken = 0;
        EXPECT_THROW(texts_in_order(
                         kCount, kPiece,
                         [&](std::size_t from, std::size_t, std::string& text) {
                             if (c.in_make && from == 50 * kPiece) throw std::runtime_error("piece failed");
                             text = "x";
                         },
                         [&](std::string_view) {
                             if (!c.in_make && taken == 50) throw std::runtime_error("taking failed");
                             ++taken;
                         }),
                     std::runtime_error)
            << c.what;
        // Pieces before a failed one may be dropped with it; none after it is ever taken.
        if (c.in_make) EXPECT_LE(taken, 50u) << c.what;
        else EXPECT_EQ(taken, 50u) << c.what;
    }
}

} // namespace
} // namespace quav::base
