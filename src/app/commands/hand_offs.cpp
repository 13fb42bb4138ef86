#include "app/commands/hand_offs.hpp"

#include <memory>

namespace quav::app::commands {

void HandOffs::start(TaskQueue::Task task) {
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    auto shared = std::make_shared<TaskQueue::Task>(std::move(task));
    const auto run = [this, shared] {
        (*shared)();
        finished();
    };
    // Refused only while the program ends: the call is still answered, here.
    if (!thread_.post(run)) run();
}

void HandOffs::wait_for_all() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
}

void HandOffs::finished() {
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    done_.notify_all();
}

} // namespace quav::app::commands
