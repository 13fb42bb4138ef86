// How the user wants a view arranged, read from the view's "layout." properties. Reading never
// fails: anything missing or unreadable falls back to a default, and the default direction
// follows the view's viewpoint, because a data-flow diagram reads left to right while a
// context diagram reads top down.
#pragma once

#include "core/model/view.hpp"

#include <cstdint>

namespace quav::core::layout {

enum class LayoutStyle : std::uint8_t { flow, grid, hub, zones };
enum class LayoutDirection : std::uint8_t { top_down, left_right };

struct LayoutSettings {
    double rank_gap = 110; // between consecutive layers, along the main axis
    double node_gap = 50;  // between neighbouring boxes of one layer
    double group_gap = 70; // between groups, zone bands and wrapped bands
    bool compact = false;  // only the compact spacing preset sets it
    LayoutStyle style = LayoutStyle::flow;
    LayoutDirection direction = LayoutDirection::top_down;
    bool wrap = false; // fold the layers into several rows or columns
    // Fold a flow much wider or taller than the window into its shape: views looked at whole,
    // the data model and what is inside an opened element.
    bool fit_window = false;

    friend bool operator==(const LayoutSettings&, const LayoutSettings&) = default;
};

// The direction a view of this viewpoint gets when its properties name none.
[[nodiscard]] LayoutDirection default_direction(model::Viewpoint viewpoint);

// The settings of `view`, from its properties and viewpoint.
[[nodiscard]] LayoutSettings parse_layout_settings(const model::View& view);

} // namespace quav::core::layout
