/*
 * Each thread loops in `serve`, taking the front task under the mutex and running it after letting
 * go, so a task may itself post.
 */
#include "app/task_queue.hpp"

#include <pthread.h>

#include <future>

namespace quav::app {

TaskQueue::TaskQueue(std::size_t threads, std::string name) {
    // With no thread, `wait_for_posted` would block forever.
    if (threads == 0) threads = 1;
    if (name.size() > 15) name.resize(15); // the kernel's limit for a thread name
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([this](std::stop_token stop) { serve(stop); });
        pthread_setname_np(threads_.back().native_handle(), name.c_str());
    }
}

TaskQueue::~TaskQueue() {
    {
        // Flag and clearing share one lock, so no post can add a task in between.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    // Every thread is told to stop before the first join.
    for (auto& thread : threads_) thread.request_stop();
    wake_.notify_all();
    // jthread joins on destruction; the running tasks end on their own.
}

bool TaskQueue::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void TaskQueue::wait_for_posted() {
    std::promise<void> reached;
    auto done = reached.get_future();
    if (post([&reached] { reached.set_value(); })) done.wait();
}

void TaskQueue::serve(std::stop_token stop) {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            // False only when a stop was requested and the queue is empty; tasks left in it would
            // still run, hence the destructor's clearing.
            if (!wake_.wait(lock, stop, [this] { return !tasks_.empty(); })) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

} // namespace quav::app
