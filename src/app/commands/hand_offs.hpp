// The slow parts synchronous commands hand off the executor (`CommandCall::hand_off`): a file
// import that reads, parses and merges for seconds would otherwise keep `snapshot` from
// answering the page for as long. The executor asks whether one is running before each command
// that may not pass it, and is told when the last one has finished.
#pragma once

#include "app/task_queue.hpp"

#include <cstddef>
#include <functional>
#include <mutex>

namespace quav::app::commands {

class HandOffs {
public:
    // `idle` is called on the hand-off thread each time the last running task has finished.
    explicit HandOffs(std::function<void()> idle = {}) : idle_(std::move(idle)) {}
    HandOffs(const HandOffs&) = delete;
    HandOffs& operator=(const HandOffs&) = delete;

    // Runs `work` on the hand-off thread; until it has run, `running` is true. `then` runs
    // after, with `running` already false, so that a page answered by it and calling again at
    // once is never told that the import it was answered about is still running.
    void start(TaskQueue::Task work, TaskQueue::Task then);
    [[nodiscard]] bool running();

private:
    void finished();

    std::function<void()> idle_;
    std::mutex mutex_;
    std::size_t running_ = 0;
    // One thread: the executor holds every command that could start another hand-off until the
    // running one has finished, so two never run at once.
    TaskQueue thread_{1, "ruvek-hand-off"};
};

} // namespace quav::app::commands
