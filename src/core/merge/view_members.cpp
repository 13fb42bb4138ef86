/*
 * Climbs from each id through its parents, gathering all of them in one ordered set.
 */
#include "core/merge/view_members.hpp"

#include <set>

namespace quav::core::merge {

std::vector<std::string> with_ancestors(const ImportAccumulator& accumulator, std::vector<std::string> ids) {
    constexpr int kChainLimit = 10;
    std::set<std::string, std::less<>> taken;
    for (auto& id : ids) {
        std::string current = std::move(id);
        for (int count = 0; count < kChainLimit; ++count) {
            // Also ends parent loops: with A under B and B under A, the second A stops the climb.
            if (!taken.insert(current).second) break;
            const auto found = accumulator.elements.find(current);
            if (found == accumulator.elements.end() || !found->second.parent) break;
            current = *found->second.parent;
        }
    }
    return {taken.begin(), taken.end()};
}

} // namespace quav::core::merge
