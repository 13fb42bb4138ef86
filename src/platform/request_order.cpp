/*
 * Lets one request run at a time and puts the numbered requests of each session in order. A caller
 * granted a turn by wait_turn must call done, which frees the slot and wakes the waiters; stop
 * makes waiters leave with stopped. All state is guarded by one mutex.
 */
#include "platform/request_order.hpp"

namespace quav::platform {

RequestOrder::Turn RequestOrder::wait_turn(std::string_view session, std::optional<std::uint64_t> number) {
    std::unique_lock lock(mutex_);
    // Unnumbered requests wait only for the free slot and take no part in any session's order.
    if (!number) {
        changed_.wait(lock, [&] { return stopped_ || !busy_; });
        if (stopped_)
            return Turn::stopped;
        busy_ = true;
        return Turn::granted;
    }
    const auto deadline = std::chrono::steady_clock::now() + gap_wait_;
    const std::string key(session);
    auto& waiting = waiting_[key];
    const auto place = waiting.insert(*number);
    // Takes the number out on every return. It is declared after the lock, so it is destroyed
    // first, while the mutex is still held.
    struct Leave {
        std::unordered_map<std::string, std::multiset<std::uint64_t>>& all;
        const std::string& key;
        std::multiset<std::uint64_t>::iterator place;
        ~Leave() {
            auto& numbers = all[key];
            numbers.erase(place);
            if (numbers.empty()) all.erase(key);
        }
    } leave{waiting_, key, place};
    while (true) {
        if (stopped_)
            return Turn::stopped;
        if (!next_.contains(key) && next_.size() >= kMaxSessions)
            next_.erase(next_.begin()); // a page long gone; its successor starts afresh
        std::uint64_t& next = next_.try_emplace(key, 1).first->second;
        if (*number < next)
            return Turn::stale;
        const bool gap_given_up = std::chrono::steady_clock::now() >= deadline;
        // Normally only the next number may go. With 1 done and 3 waiting, 3 runs once its
        // deadline has passed if it is the lowest waiting; a 2 that arrives after that is stale.
        if (!busy_ && (*number == next || (gap_given_up && *number == *waiting_[key].begin()))) {
            next = *number;
            busy_ = true;
            return Turn::granted;
        }
        if (gap_given_up)
            changed_.wait(lock);
        else
            changed_.wait_until(lock, deadline);
    }
}

void RequestOrder::done(std::string_view session, std::optional<std::uint64_t> number) {
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        if (number) {
            std::uint64_t& next = next_.try_emplace(std::string(session), 1).first->second;
            // max keeps the count from moving backwards; finishing 3 makes 4 the next number.
            next = std::max(next, *number + 1);
        }
    }
    changed_.notify_all();
}

void RequestOrder::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

std::uint64_t RequestOrder::answered(std::string_view session) {
    std::lock_guard lock(mutex_);
    const std::string key(session);
    if (!answers_.contains(key) && answers_.size() >= kMaxSessions)
        answers_.erase(answers_.begin()); // a page long gone, as above
    // A new or forgotten session starts from 0, so its first call returns 1.
    return ++answers_[key];
}

} // namespace quav::platform
