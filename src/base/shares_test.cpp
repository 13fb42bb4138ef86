#include "base/shares.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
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

} // namespace
} // namespace quav::base
