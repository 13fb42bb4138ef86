// Puts the page's command calls back into the order the page made them. Browsers spread requests
// over parallel connections, so they can arrive swapped; the page numbers its calls per session
// (from 1) and each call waits here for its turn. Only one call holds the turn at a time, so the
// CommandHandler sees one call after another. A number that never arrives (a request lost on the
// way) holds the later ones back only for `gap_wait`; a call that turns up after it was given up
// on is refused rather than run out of order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quav::platform {

class RequestOrder {
public:
    enum class Turn { granted, stale, stopped };

    explicit RequestOrder(std::chrono::milliseconds gap_wait = std::chrono::seconds(2)) : gap_wait_(gap_wait) {}

    // Blocks until the call may run. A call without a number runs after those before it in
    // arrival order. After `granted`, the caller hands the call on and then calls `done`.
    [[nodiscard]] Turn wait_turn(std::string_view session, std::optional<std::uint64_t> number);
    void done(std::string_view session, std::optional<std::uint64_t> number);
    // Wakes every waiting call with `stopped`.
    void stop();
    // The number of an answer given now to `session`, from 1 in the order the answers are given.
    // The replies travel back over the same parallel connections, so they too can arrive swapped:
    // the page hands them on in this order, the order in which the back end read the document
    // for them, and an edit's reply that comes in behind the save's no longer shows the document
    // as it was before the save.
    [[nodiscard]] std::uint64_t answered(std::string_view session);

private:
    static constexpr std::size_t kMaxSessions = 1024;

    std::chrono::milliseconds gap_wait_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false;
    bool stopped_ = false;
    std::unordered_map<std::string, std::uint64_t> next_; // session -> number it waits for
    // session -> numbers waiting for their turn: once a gap is given up, the lowest goes first,
    // whichever waiter the system happens to wake first.
    std::unordered_map<std::string, std::multiset<std::uint64_t>> waiting_;
    std::unordered_map<std::string, std::uint64_t> answers_; // session -> answers given so far
};

} // namespace quav::platform
