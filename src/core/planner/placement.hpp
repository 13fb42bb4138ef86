// Placement on the reference architecture: turns the plan (which element goes in which lane,
// grouped into boxes) into a view whose boxes stand in the lakehouse lanes, with the lanes kept
// as a JSON list in the view property "lanes" for the page to draw behind the boxes.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/planner/plan_options.hpp"

#include <span>
#include <string>
#include <vector>

namespace quav::core::planner {

struct PlanBox;

// Appends the box's node at (x, y) and the nodes of its members; a collapsed box with members
// joins `collapsed` and stacks its members under itself. Returns the height the box takes.
double place_plan_box(std::vector<std::string>& collapsed, std::vector<model::Node>& nodes, const PlanBox& box,
                      double x, double y);

// Creates a new planned view, or lays out again the view `options.replace` names; returns its id.
// A re-lay without a scope of its own plans the scope the view was first planned from.
[[nodiscard]] model::CoreResult<std::string> place_on_reference_architecture(model::Model& model,
                                                                             const PlanOptions& options);

// The placement of a plan's boxes, in plan order, with the options as given (no kept scope).
[[nodiscard]] model::CoreResult<std::string> place_boxes(model::Model& model, const PlanOptions& options,
                                                         std::span<const PlanBox> boxes);

} // namespace quav::core::planner
