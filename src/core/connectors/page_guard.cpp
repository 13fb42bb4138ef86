/*
 * Decides after each page whether a listing goes on, and keeps the reason when it is cut short.
 * The page is counted and held against the cap first, then the offered token is compared with
 * those already accepted; warning puts the kept reason into words.
 */
#include "core/connectors/page_guard.hpp"

#include <fmt/format.h>

namespace quav::core::connectors {

bool PageGuard::follow(std::size_t items, std::string_view next) {
    // The order matters: after an empty page or at the cap the token is not looked at, so it
    // cannot replace the reason already set.
    return follow(items) && fresh(next);
}

bool PageGuard::follow_link(std::string_view next) {
    // A count of 1 stands in for the real one, so the empty-page test cannot end the listing.
    return follow(1) && fresh(next);
}

bool PageGuard::fresh(std::string_view next) {
    if (next.size() > kLongestNext) {
        stop_ = Stop::overlong;
        return false;
    }
    // The token a page came with, handed back: the service's way of saying there is no more.
    // One from further back is a loop, which is said.
    if (next == last_) return false;
    // A failed insertion means the token was accepted earlier or given to start_at.
    if (!seen_.emplace(next).second) {
        stop_ = Stop::repeated;
        return false;
    }
    // The page asked for next comes with this token, so the next comparison is against it.
    last_ = next;
    return true;
}

bool PageGuard::follow(std::size_t items) {
    ++pages_;
    if (items == 0) return false;
    // The page just read is already counted: page 1000 is read, and only the one after it is
    // refused.
    if (pages_ >= kMostPages) {
        stop_ = Stop::capped;
        return false;
    }
    return true;
}

std::optional<std::string> PageGuard::warning() const {
    switch (stop_) {
    case Stop::none:
        return std::nullopt;
    case Stop::capped:
        return fmt::format("stopped after {} pages of {}", pages_, service_);
    case Stop::repeated:
        return fmt::format("stopped after {} pages of {}: the service offered a page it had already given", pages_,
                           service_);
    case Stop::overlong:
        return fmt::format("stopped after {} pages of {}: the service offered a next page whose address is over {} KB",
                           pages_, service_, kLongestNext / 1024);
    }
    return std::nullopt;
}

} // namespace quav::core::connectors
