/*
 * Sorting and removing repeats gives each input one canonical form, so the same edges or container
 * keys handed over in another order yield the same edge list and the same number for each key. The
 * functions share no state and leave the caller's vectors as they are.
 */
#include "core/layout/layout_graph.hpp"

#include <algorithm>
#include <limits>

namespace quav::core::layout {

Point least_corner(const std::vector<Point>& positions) {
    Point least{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (const auto& point : positions) {
        least.x = std::min(least.x, point.x);
        least.y = std::min(least.y, point.y);
    }
    return least;
}

std::vector<Edge> edge_set(std::vector<Edge> pairs) {
    std::erase_if(pairs, [](const Edge& edge) { return edge.first == edge.second; });
    // unique drops only neighbouring repeats, so the sort must come first: (2,1), (0,1), (2,1)
    // becomes (0,1), (2,1).
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

std::vector<GroupId> group_ids(const std::vector<std::string_view>& keys, const std::vector<bool>& has_key) {
    std::vector<std::string_view> distinct;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (has_key[i]) distinct.push_back(keys[i]);
    }
    // string_view compares through char_traits<char>, which orders bytes as unsigned values.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<GroupId> ids(keys.size(), kNoGroup);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!has_key[i]) continue;
        auto at = std::lower_bound(distinct.begin(), distinct.end(), keys[i]);
        // Keys "b", none, "a", "b" give 2, 0, 1, 2; the added 1 keeps 0 free for kNoGroup.
        ids[i] = static_cast<GroupId>(at - distinct.begin()) + 1;
    }
    return ids;
}

} // namespace quav::core::layout
