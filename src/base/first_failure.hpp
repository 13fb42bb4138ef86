// The first exception thrown on several threads, thrown again on the thread that waited for them:
// an exception that leaves a thread's own function ends the program, with whatever unsaved work
// it held, where the waiting thread's caller answers it as one failed command.
#pragma once

#include <exception>
#include <mutex>
#include <utility>

namespace quav::base {

class FirstFailure {
public:
    // Runs `work` here; what it throws is kept (the first only) rather than let out.
    template <class Work>
    void run(Work&& work) noexcept {
        try {
            std::forward<Work>(work)();
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
    }

    // Throws the kept exception, if any; called once every thread has been joined.
    void rethrow() {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr failure_;
};

} // namespace quav::base
