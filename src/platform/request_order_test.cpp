#include "platform/request_order.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quav::platform {
namespace {

using namespace std::chrono_literals;

// Starts one thread per number, in the given arrival order, and records the order of the turns.
std::vector<std::uint64_t> run_in_turn(RequestOrder& order, const std::vector<std::uint64_t>& arrivals,
                                       std::vector<RequestOrder::Turn>* turns = nullptr) {
    std::mutex mutex;
    std::vector<std::uint64_t> granted;
    std::vector<std::thread> threads;
    std::vector<RequestOrder::Turn> results(arrivals.size());
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        threads.emplace_back([&, i] {
            results[i] = order.wait_turn("page", arrivals[i]);
            if (results[i] != RequestOrder::Turn::granted)
                return;
            {
                std::lock_guard lock(mutex);
                granted.push_back(arrivals[i]);
            }
            order.done("page", arrivals[i]);
        });
        std::this_thread::sleep_for(5ms); // makes the arrival order the listed one
    }
    for (std::thread& thread : threads)
        thread.join();
    if (turns != nullptr)
        *turns = results;
    return granted;
}

TEST(RequestOrder, HandsCallsOnInTheOrderThePageNumberedThem) {
    RequestOrder order(10s);
    EXPECT_EQ(run_in_turn(order, {4, 2, 3, 1}), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    // The session goes on where it stopped.
    EXPECT_EQ(run_in_turn(order, {6, 5}), (std::vector<std::uint64_t>{5, 6}));
}

TEST(RequestOrder, GivesUpOnAMissingNumberAndRefusesItWhenItComesLate) {
    // Long enough that a loaded machine starting the second thread late does not look like a gap.
    RequestOrder order(500ms);
    EXPECT_EQ(run_in_turn(order, {2, 3}), (std::vector<std::uint64_t>{2, 3}));
    std::vector<RequestOrder::Turn> turns;
    EXPECT_TRUE(run_in_turn(order, {1}, &turns).empty());
    EXPECT_EQ(turns.front(), RequestOrder::Turn::stale);
}

TEST(RequestOrder, SessionsAndUnnumberedCallsDoNotWaitForEachOther) {
    RequestOrder order(10s);
    ASSERT_EQ(order.wait_turn("a", 1), RequestOrder::Turn::granted);
    order.done("a", 1);
    ASSERT_EQ(order.wait_turn("b", 1), RequestOrder::Turn::granted);
    order.done("b", 1);
    ASSERT_EQ(order.wait_turn("", std::nullopt), RequestOrder::Turn::granted);
    order.done("", std::nullopt);
}

TEST(RequestOrder, OnlyOneCallHoldsTheTurnAndStopWakesTheWaiting) {
    RequestOrder order(10s);
    ASSERT_EQ(order.wait_turn("a", 1), RequestOrder::Turn::granted);
    RequestOrder::Turn other = RequestOrder::Turn::granted;
    RequestOrder::Turn gap = RequestOrder::Turn::granted;
    std::thread waiting([&] { other = order.wait_turn("", std::nullopt); });
    std::thread missing([&] { gap = order.wait_turn("a", 5); });
    std::this_thread::sleep_for(50ms);
    order.stop();
    waiting.join();
    missing.join();
    EXPECT_EQ(other, RequestOrder::Turn::stopped);
    EXPECT_EQ(gap, RequestOrder::Turn::stopped);
}

TEST(RequestOrder, NumbersEachSessionsAnswersFromOneInTheOrderGiven) {
    RequestOrder order(10s);
    // Two pages' answers interleaved: each page counts its own, and the unnumbered calls theirs.
    const std::vector<std::pair<std::string, std::uint64_t>> given{
        {"a", 1}, {"b", 1}, {"a", 2}, {"", 1}, {"a", 3}, {"b", 2}, {"", 2},
    };
    for (const auto& [session, expected] : given)
        EXPECT_EQ(order.answered(session), expected) << session;
}

} // namespace
} // namespace quav::platform
