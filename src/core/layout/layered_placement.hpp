// The layered placement core: boxes joined by lines go into layers along the main axis so that
// lines run from one layer to the next, ordered inside each layer by the barycentres of their
// neighbours; across the main axis every container gets a band of its own, so that its members
// stay side by side and the canvas can draw it around them. Boxes without lines go into grids
// after the layers. Flow uses the result as it is; grid and zones take only its order.
#pragma once

#include "core/layout/layout_graph.hpp"
#include "core/layout/layout_settings.hpp"

#include <span>
#include <vector>

namespace quav::core::layout {

// The top-left corner of every box, in index order. Reads `rank_gap`, `node_gap`, `group_gap`
// and `compact` of the settings.
[[nodiscard]] std::vector<Point> layout_groups(const LayoutGraph& graph, LayoutDirection direction,
                                               const LayoutSettings& settings);

// Shelf packing of loose boxes on screen axes, starting at `start_y`: rows up to a width that
// keeps the block roughly square, a new row at every change of container. Writes the positions
// of `leftover` (at least one index) into `positions`.
void pack_leftover_nodes(std::span<const std::size_t> leftover, std::span<const Size> sizes,
                         std::span<const GroupId> groups, double start_y, double node_gap, double group_gap,
                         std::vector<Point>& positions);

} // namespace quav::core::layout
