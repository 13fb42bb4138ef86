// Pushes apart boxes that an arrangement left too close: boxes of one container keep the node
// gap (at least 12) apart, boxes of different containers one and a half times that.
#pragma once

#include "core/layout/layout_graph.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace quav::core::layout {

// Boxes up to this many are tested pair by pair; larger views are bucketed.
inline constexpr std::size_t kAllPairsLimit = 400;
inline constexpr int kOverlapPasses = 60;

// How the pairs to test are found: every pair for small views and buckets for large ones, or
// every pair whatever the size (the reference the buckets are checked against).
enum class PairSearch : std::uint8_t { by_size, every_pair };

// Moves `positions` in passes until a pass moves nothing, at most kOverlapPasses.
void remove_overlaps(std::vector<Point>& positions, std::span<const Size> sizes, std::span<const GroupId> groups,
                     double node_gap, PairSearch search = PairSearch::by_size);

} // namespace quav::core::layout
