// Views made from the model's structure rather than drawn: the view opened for one element
// (what is inside it, its calls, its lineage or its context), the lineage view of an element
// within some hops, the trace view of an element or one of its columns, and the call graph of a
// code element. Each is a transform of the edit engine (derived_view_edits.hpp); the layout it
// runs is the automatic layout inside the same step, so a derived view is one undoable step,
// and a call that adds nothing to an existing view changes nothing and adds no step.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::derived {

// The whole of `open_element`: the id of the opened view.
[[nodiscard]] model::CoreResult<std::string> open_element_view(model::Model& model, std::string_view element_id);

struct DerivedView {
    std::string id;
    std::string name;
    model::Viewpoint viewpoint = model::Viewpoint::custom;
    std::string description;
    // What is inside an opened element is looked at whole when the view opens, so its layout
    // is aimed at the window like a data model's.
    bool fit_window = false;
};

// Finds the view with `view.id`, or appends it (no nodes, no properties, show_fields true),
// then appends a node at (0, 0) for each member it does not show yet, each once, and lays the
// view out (folded into the window's shape when `view.fit_window` asks for it and that fits
// clearly better). An existing view keeps its name, description, viewpoint and properties. When
// no node was added nothing is laid out. Returns the view's id.
[[nodiscard]] model::CoreResult<std::string> ensure_derived_view(model::Model& model, const DerivedView& view,
                                                                 std::span<const std::string> members);

// The element, then those that call, use, read, write or extend it within `callers` hops, then
// those it does so to within `callees` hops (an element already found upstream is not expanded
// again), then the code modules and classes containing any of them.
[[nodiscard]] model::CoreResult<std::vector<std::string>> call_graph_members(const model::Model& model,
                                                                             std::string_view element_id,
                                                                             std::uint64_t callers,
                                                                             std::uint64_t callees);

// True when a member names an element whose kind the data-lineage viewpoint does not admit.
[[nodiscard]] bool has_non_lineage_member(std::span<const std::string> members, const model::Model& model);

// Appends the ids of the elements whose parent is `parent_id`, in model order.
void append_child_ids(const model::Model& model, std::string_view parent_id, std::vector<std::string>& ids);

} // namespace quav::core::derived
