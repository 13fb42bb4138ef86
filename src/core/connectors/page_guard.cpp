#include "core/connectors/page_guard.hpp"

#include <fmt/format.h>

namespace quav::core::connectors {

bool PageGuard::follow(std::size_t items, std::string_view next) {
    if (!follow(items)) return false;
    return seen_.emplace(next).second;
}

bool PageGuard::follow_link(std::string_view next) {
    return follow(1) && seen_.emplace(next).second;
}

bool PageGuard::follow(std::size_t items) {
    ++pages_;
    if (items == 0) return false;
    if (pages_ >= kMostPages) {
        capped_ = true;
        return false;
    }
    return true;
}

std::optional<std::string> PageGuard::warning() const {
    if (!capped_) return std::nullopt;
    return fmt::format("stopped after {} pages of {}", pages_, service_);
}

} // namespace quav::core::connectors
