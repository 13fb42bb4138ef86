/*
 * Runs each pair of tasks in order, lowering a mutex-guarded count between them and calling the
 * idle callback when it reaches zero.
 */
#include "app/commands/hand_offs.hpp"

#include <memory>
#include <utility>

namespace quav::app::commands {

void HandOffs::start(TaskQueue::Task work, TaskQueue::Task then) {
    {
        std::lock_guard lock(mutex_);
        // Counted before the post: a task that finished first would take the unsigned count below
        // zero.
        ++running_;
    }
    auto shared = std::make_shared<std::pair<TaskQueue::Task, TaskQueue::Task>>(std::move(work), std::move(then));
    const auto run = [this, shared] {
        shared->first();
        finished();
        shared->second();
    };
    // Refused only while the program ends: the call is still answered, here.
    if (!thread_.post(run)) run();
}

bool HandOffs::running() {
    std::lock_guard lock(mutex_);
    return running_ > 0;
}

void HandOffs::finished() {
    bool idle = false;
    {
        std::lock_guard lock(mutex_);
        idle = --running_ == 0;
    }
    // Called with the mutex released, so the callback can call `running`, which locks it.
    if (idle && idle_) idle_();
}

} // namespace quav::app::commands
