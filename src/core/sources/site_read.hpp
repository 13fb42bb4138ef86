// Whether a reader saw everything a service holds. Only a whole read may tell the merge that what
// it no longer returns is stale: a read cut by a cap, or missing an object that failed to load,
// would otherwise mark good elements stale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quav::core::sources {

enum class SiteRead : std::uint8_t { whole, partial };

// The stale-check roots of a read: `root` for a whole one, none for a partial one.
[[nodiscard]] inline std::vector<std::string> stale_roots(SiteRead read, const std::string& root) {
    if (read == SiteRead::partial) return {};
    return {root};
}

} // namespace quav::core::sources
