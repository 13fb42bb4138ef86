// `layout_view` and the steps around the arrangements: which boxes of a view take part, their
// sizes, lines and containers; the wrap of a flow into bands; overlap removal; the shift into
// the margin.
//
// The layout reads a `LayoutScene`, not a model: the view, the model's elements and the ends of
// the lines. A folded or collapsed view is laid out from a scene with a changed copy of that
// one view and rewritten line ends, so no copy of the model is made for it.
#pragma once

#include "core/layout/layout_graph.hpp"
#include "core/layout/layout_settings.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/model/node.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quav::core::layout {

struct LineEnds {
    std::string_view source;
    std::string_view target;
};

struct LayoutScene {
    const model::View* view = nullptr;
    std::span<const model::Shared<model::Element>> elements;
    std::vector<LineEnds> lines; // in model order
};

// The scene of `view` as the model holds it.
[[nodiscard]] LayoutScene scene_of(const model::Model& model, const model::View& view);

// The boxes that take part (element ids, in node order) with the working data built for them.
// The frames the canvas draws around members (containers placed on the view), as a tree: the
// frame each box lies directly in, and the frame each frame lies directly in.
struct FrameTree {
    std::vector<std::optional<std::size_t>> box_frame;
    std::vector<std::optional<std::size_t>> frame_parent;
};

struct PreparedLayout {
    std::vector<std::string_view> ids;
    LayoutGraph graph;
    FrameTree frames;
};

// Moves whole frames, with everything inside, and boxes beside them until no frame overlaps a
// box or a frame it does not hold, innermost frames first; only right and down. Frames are
// measured as the canvas draws them, padded around their members.
void separate_frames(std::vector<Point>& positions, std::span<const Size> sizes, const FrameTree& frames, double gap);
[[nodiscard]] PreparedLayout prepare_layout(const LayoutScene& scene);

// Placements for the scene's view: the arrangement its settings ask for (or `settings` when
// given), then wrap, overlap removal and the shift into the margin.
[[nodiscard]] std::vector<model::Node> layout_scene(const LayoutScene& scene,
                                                    const std::optional<LayoutSettings>& settings = {});

// Folds a flow drawing into up to 8 bands when that brings it closer to 1.6 times as long as it
// is wide; at least 4 boxes.
void wrap_bands(std::vector<Point>& positions, std::span<const Size> sizes, const LayoutSettings& settings);

// Moves the drawing right and down so that nothing starts left of or above the margin.
void shift_into_margin(std::vector<Point>& positions);

} // namespace quav::core::layout
