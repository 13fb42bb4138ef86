// What every connection state is built on: what the user connected during this run, one value
// per connector kept in that connector's own room (core/databricks/databricks_state.hpp,
// core/snowflake/snowflake_state.hpp). Each state has its own lock, held only to copy, replace
// or drop a connection; commands work on their own copy with no lock held, so a disconnect never
// waits for a running request and a request started before it finishes with its copy. Every copy
// holds its secrets as wiped texts: a replaced, disconnected or finished copy leaves no token
// behind.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::connectors {

// One value behind its own lock; the old value is dropped after the lock is let go.
template <class T>
class LockedSlot {
public:
    void store(T value) {
        std::optional<T> old;
        {
            std::lock_guard lock(mutex_);
            old = std::exchange(value_, std::optional<T>(std::move(value)));
        }
    }
    [[nodiscard]] std::optional<T> copy() const {
        std::lock_guard lock(mutex_);
        if (!value_) return std::nullopt;
        return value_->copy();
    }
    void clear() {
        std::optional<T> old;
        {
            std::lock_guard lock(mutex_);
            old = std::exchange(value_, std::nullopt);
        }
    }

private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

// The first profile named exactly `name` (case counts); the rest of the list is let go.
template <class Profile>
std::optional<Profile> find_by_name(std::vector<Profile> profiles, std::string_view name) {
    for (Profile& profile : profiles) {
        if (profile.name == name) return std::move(profile);
    }
    return std::nullopt;
}

} // namespace quav::core::connectors
