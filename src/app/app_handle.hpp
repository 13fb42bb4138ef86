// The application handle commands hold: events to the pages and the end of the program, through
// whichever front door is running. A door lends itself only while its run function runs, so the
// handle keeps it behind a lock and drops it when the door is gone; an event or exit asked for
// without a door is dropped (as it is when a shell has no page to deliver to).
//
// It also carries the process-wide quit flag: set once `quit_app` has gone ahead, after which a
// close request of the window is no longer questioned.
#pragma once

#include "platform/bridge.hpp"

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

namespace quav::app {

class AppHandle {
public:
    void attach(platform::FrontDoor& door);
    void detach();

    void emit(std::string event, std::string payload_json);
    // Asks the door to end its loop with `exit_code`. Without a door the code is kept, so a
    // caller that runs no door (tests, a door that has not started) can still see the request.
    void exit(int exit_code);
    [[nodiscard]] std::optional<int> exit_requested() const;
    // Zooms the pages for a text size through the door; nothing without one.
    void zoom_for_text(std::uint32_t text_size);

    // Sets the quit flag; true when it was already set.
    bool request_quit() { return quit_requested_.exchange(true); }
    [[nodiscard]] bool quit_requested() const { return quit_requested_.load(); }

    // When the pages were last asked about a close request that is still unanswered; none when
    // there is none. The close handler uses it to tell a second request from a first.
    using Clock = std::chrono::steady_clock;
    void note_close_asked(Clock::time_point at) { close_asked_at_.store(at.time_since_epoch().count()); }
    [[nodiscard]] std::optional<Clock::time_point> close_asked_at() const {
        const auto at = close_asked_at_.load();
        if (at == kNotAsked) return std::nullopt;
        return Clock::time_point(Clock::duration(at));
    }

    // A certificate file the outgoing posts trust beside the system's own. Only tests set it,
    // for the certificate of their loopback receiver; the program never does.
    void set_webhook_extra_ca(std::string path) {
        const std::lock_guard lock(mutex_);
        webhook_extra_ca_ = std::move(path);
    }
    [[nodiscard]] std::string webhook_extra_ca() const {
        const std::lock_guard lock(mutex_);
        return webhook_extra_ca_;
    }

private:
    mutable std::mutex mutex_;
    std::string webhook_extra_ca_;
    platform::FrontDoor* door_ = nullptr;
    std::optional<int> exit_code_;
    std::atomic<bool> quit_requested_{false};
    static constexpr Clock::rep kNotAsked = std::numeric_limits<Clock::rep>::min();
    std::atomic<Clock::rep> close_asked_at_{kNotAsked};
};

} // namespace quav::app
