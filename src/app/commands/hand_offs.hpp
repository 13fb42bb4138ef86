// The slow parts synchronous commands hand off the executor (`CommandCall::hand_off`), and the
// wait the executor makes for them before a command that may not pass them. A file import that
// reads, parses and merges for seconds would otherwise keep `snapshot` from answering the page
// for as long.
#pragma once

#include "app/task_queue.hpp"

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quav::app::commands {

class HandOffs {
public:
    HandOffs() = default;
    HandOffs(const HandOffs&) = delete;
    HandOffs& operator=(const HandOffs&) = delete;

    // Runs `task` on the hand-off thread; until it has run, `wait_for_all` waits.
    void start(TaskQueue::Task task);
    // Returns once every task started before has run.
    void wait_for_all();

private:
    void finished();

    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t running_ = 0;
    // One thread: the executor waits for each hand-off before the next command that could
    // start another, so two never run at once.
    TaskQueue thread_{1, "ruvek-hand-off"};
};

} // namespace quav::app::commands
