// The arrangements besides the layered flow: grid (compact blocks, one per container), hub
// (rings around the most connected box) and zones (columns by the role a box plays in the flow
// of lines). Each returns one top-left corner per box; the view layout then removes overlaps
// and shifts the drawing into the margin.
#pragma once

#include "core/layout/layout_graph.hpp"
#include "core/layout/layout_settings.hpp"

#include <cstdint>
#include <set>
#include <vector>

namespace quav::core::layout {

[[nodiscard]] std::vector<Point> arrange_grid(const LayoutGraph& graph, const LayoutSettings& settings);
[[nodiscard]] std::vector<Point> arrange_hub(const LayoutGraph& graph, const LayoutSettings& settings);
[[nodiscard]] std::vector<Point> arrange_zones(const LayoutGraph& graph, const LayoutSettings& settings);

// Hub: the angles of the neighbours of `box` that lie on an inner ring, in ascending neighbour
// order. A box no ring reached has no ring number and counts as farther out than every ring.
inline constexpr std::uint64_t kNoRing = UINT64_MAX;
[[nodiscard]] std::vector<double> neighbour_positions(std::size_t box,
                                                      const std::vector<std::vector<std::size_t>>& neighbours,
                                                      const std::vector<std::uint64_t>& rings,
                                                      const std::vector<double>& angles);

} // namespace quav::core::layout
