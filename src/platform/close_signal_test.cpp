#include "platform/close_signal.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace quav::platform {
namespace {

using namespace std::chrono_literals;

TEST(CloseSignal, ReportsEachBurstOfSignalsOnceAndNothingWithout) {
    CloseSignal close_signal;
    EXPECT_FALSE(close_signal.wait(10ms));
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    EXPECT_TRUE(close_signal.wait(1000ms));
    EXPECT_FALSE(close_signal.wait(10ms));
}

// Once the program no longer listens, the signal's default (ending the process) must not be
// replaced by a handler writing to a closed pipe.
TEST(CloseSignal, GivesTheEarlierHandlerBackWhenDestroyed) {
    struct sigaction before{};
    ASSERT_EQ(::sigaction(SIGUSR1, nullptr, &before), 0);
    { CloseSignal close_signal; }
    struct sigaction after{};
    ASSERT_EQ(::sigaction(SIGUSR1, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
} // namespace quav::platform
