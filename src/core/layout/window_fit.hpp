// A data model's tables aimed at the window they are first looked at in. The layered flow puts
// every key chain in a row of its own layers and every loose table beyond the last layer, so a
// schema with a seven-table chain and one table without keys (Pagila) lays out twice as wide as
// the window and the fitted view shows its table names at a quarter of their size. Folding the
// same boxes, in the flow's order, into columns as tall as the window's shape asks for keeps
// related tables side by side and brings the whole model into view at a zoom that reads.
#pragma once

#include "core/layout/layout_graph.hpp"
#include "core/layout/layout_settings.hpp"

#include <span>
#include <vector>

namespace quav::core::layout {

// The window's inner size when it opens; the canvas is that less the panes beside it, which
// the layout cannot know, so it aims at the window's shape.
inline constexpr double kWindowWidth = 1440;
inline constexpr double kWindowHeight = 900;

// The zoom at which the pages' fit shows a drawing of `extent` in the window: 56 pixels of
// margin on every side, at most 1.25 (a small drawing is not blown up).
[[nodiscard]] double window_fitted_zoom(Size extent);

// Width and height of the box around every box (0 by 0 for none).
[[nodiscard]] Size drawing_extent(std::span<const Point> positions, std::span<const Size> sizes);

// Replaces a flow placement by the same boxes folded into columns (left to right) or rows (top
// down), each container's boxes together, when that fits the window at a clearly larger zoom;
// a drawing that already fits keeps its layers. Returns whether it folded.
bool fold_to_window(std::vector<Point>& positions, const LayoutGraph& graph, LayoutDirection direction,
                    const LayoutSettings& settings);

} // namespace quav::core::layout
