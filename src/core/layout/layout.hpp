// Room core/layout, automatic layout: layout settings, layer assignment, box sizes, the four
// arrangements, orderings, overlap removal and folded views.
//
// Automatic layout of views: the one door other subsystems use to arrange a view's boxes.
//
// `layout_view` and `auto_layout_view` compute positions and change nothing; `lay_out_view`
// writes them into the view, together with the clean-up a fresh arrangement needs (hand-routed
// lines, stored bend points and fixed container sizes belong to the old placement). The
// "auto_layout" edit is `lay_out_view` inside the edit engine's undoable step; code that builds
// a model outside the engine (the built-in sample, imports) calls it directly.
//
// Every result is a pure function of the model: the same model gives the same positions.
#pragma once

#include "core/layout/layout_settings.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/model/node.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace quav::core::layout {

struct LayoutOptions {
    // Positions are snapped to multiples of this when it is at least 2.
    std::optional<double> grid;
    // Replaces what the view's "layout." properties say, for this one layout only; the view's
    // properties are left as they are.
    std::optional<LayoutSettings> settings;
};

// One placement per laid-out box (element id, x, y; no size), in the view's node order. Group
// boxes are not placed: the canvas draws them around their members. A missing view is
// NotFound "view '{id}'".
[[nodiscard]] model::CoreResult<std::vector<model::Node>>
layout_view(const model::Model& model, std::string_view view_id, const std::optional<LayoutSettings>& settings = {});

// The participants of a sequence view in one row, 230 apart, in the order given; sizes kept.
[[nodiscard]] std::vector<model::Node> place_sequence_boxes(std::vector<model::Node> sorted);

// As `layout_view`, but for the view as the user sees it: a sequence view is lined up by x, a
// view that folds kinds away or collapses containers is laid out in that reduced form, so
// folded and collapsed boxes get no placement and keep where they are.
[[nodiscard]] model::CoreResult<std::vector<model::Node>>
auto_layout_view(const model::Model& model, std::string_view view_id,
                 const std::optional<LayoutSettings>& settings = {});

// Lays the view out in place. A missing view is NotFound "view '{id}'" and changes nothing.
[[nodiscard]] model::CoreResult<void> lay_out_view(model::Model& model, std::string_view view_id,
                                                   const LayoutOptions& options = {});

} // namespace quav::core::layout
