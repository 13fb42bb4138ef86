// A queue of tasks served by a fixed set of threads: with one thread it is the executor that runs
// the synchronous commands one at a time in arrival order; with several it is the worker pool of
// the asynchronous commands, whose tasks may overlap and finish in any order.
//
// Stopping (the destructor) lets the tasks already running finish and drops the ones still
// waiting without running them: once the program is ending, nothing queued should still change
// the document.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quav::app {

class TaskQueue {
public:
    using Task = std::move_only_function<void()>;

    // `name` names the threads for debuggers and `top` (at most 15 bytes are kept).
    TaskQueue(std::size_t threads, std::string name);
    ~TaskQueue();

    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Queues `task`; false when the queue is stopping, and then the task is dropped unrun.
    bool post(Task task);

    // With one thread: returns once every task posted before has run. A reader that hands each
    // page to the thread (to be mapped while it asks for the next) waits here for the last one.
    void wait_for_posted();

private:
    void serve(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Task> tasks_;
    std::vector<std::jthread> threads_;
    bool stopping_ = false;
};

} // namespace quav::app
