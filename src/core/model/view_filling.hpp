// Putting elements on views: filling a view with the elements its viewpoint suits (the edit
// "populate_view", and "add_view" with its populate flag), and adding a new view for a given
// list of elements (the derived logical and physical data models).
//
// Both end by laying the view out, which is the edit engine's "auto_layout" edit. The engine
// hands that step in as an `AutoLayout`, so this code does not depend on the engine and the
// layout runs inside the engine's one undoable step. Both may fail after changing the model;
// the engine then drops its working copy, so they never undo their own changes.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::model {

// Lays out the nodes of the view with this id in place, without a grid; its failure is passed
// on unchanged.
using AutoLayout = std::function<CoreResult<void>(Model& model, std::string_view view_id)>;

// Appends a node at (0, 0) for every element, in model order, whose kind the view's viewpoint
// suits (any kind for sequence and custom) and that the view does not place yet, then lays the
// view out. When nothing is missing nothing changes and no layout runs, so a second call right
// after the first is a no-op. A missing view is NotFound "view '{id}'".
[[nodiscard]] CoreResult<void> populate_view(Model& model, std::string_view view_id, const AutoLayout& layout);

// Appends a new view (new "view" id, empty description, show_fields true, no properties) with
// one node per id in `element_ids`, in that order. A node whose element the source view places
// takes the position of the source view's first such node; the others go on a grid of four
// columns, 320 apart across and 260 down, counting only grid-placed nodes. Without a source
// view the new view is then laid out; with one, the copied and grid positions stand. A source
// view id that names no view is NotFound "view '{id}'" before any id is taken.
// With `source_ids` (one per element id), node i takes the place of source_ids[i] instead: a
// derived table stands where its entity stood.
[[nodiscard]] CoreResult<std::string> add_derived_view(Model& model, std::string name, Viewpoint viewpoint,
                                                       std::span<const std::string> element_ids,
                                                       std::optional<std::string_view> source_view,
                                                       const AutoLayout& layout,
                                                       std::span<const std::string> source_ids = {});

} // namespace quav::core::model
