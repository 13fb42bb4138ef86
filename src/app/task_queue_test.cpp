#include "app/task_queue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace quav::app {
namespace {

// A reader hands its pages to one thread and then takes the result: every page handed over
// before the wait must have been taken, in order, when the wait returns.
TEST(TaskQueue, WaitForPostedReturnsAfterEveryEarlierTaskRan) {
    TaskQueue queue(1, "test-queue");
    std::vector<int> ran;
    for (int round = 0; round < 3; ++round) {
        for (int task = 0; task < 20; ++task)
            queue.post([&ran, task] {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ran.push_back(task);
            });
        queue.wait_for_posted();
        ASSERT_EQ(ran.size(), 20u) << round;
        for (int task = 0; task < 20; ++task) EXPECT_EQ(ran[static_cast<std::size_t>(task)], task);
        ran.clear();
    }
}

} // namespace
} // namespace quav::app
