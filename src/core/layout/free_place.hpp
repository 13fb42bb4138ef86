// Where a box newly put on a view goes when nobody said where: beside the box of what its first
// relationship leads to, inside the groups of its own containers, outside every other group, and
// on no other box. Boxes that the assistant shows, and boxes a merged draft would otherwise lose,
// come in this way; a box dropped at one fixed offset from its neighbour lands on whatever is
// already there, and one far from its container stretches that container's group box over
// boxes that do not belong to it.
#pragma once

#include "core/layout/layout_graph.hpp"
#include "core/model/model.hpp"

#include <optional>
#include <string_view>

namespace quav::core::layout {

// The top-left corner for a box of `element` on `view` (which should not place it yet): the
// free spot nearest to the right of the box at the other end of the element's first relationship
// that the view shows, or, without one, nearest to its container's group. None when the view
// shows neither, so that the caller keeps its own rule.
[[nodiscard]] std::optional<Point> free_place(const model::Model& model, const model::View& view,
                                              std::string_view element);

} // namespace quav::core::layout
