// The branches of apply_edit, one per kind of operation, shared between the files that hold
// them. Not part of the edit engine's public face: callers go through apply_edit.
#pragma once

#include "core/edit/edit_outcome.hpp"
#include "core/edit/op.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/model/view_filling.hpp"

#include <cstddef>

namespace quav::core::edit::branch {

using model::CoreResult;
using model::Model;

// Elements and relationships.
CoreResult<EditOutcome> add_element(Model& model, Op::AddElement op);
CoreResult<EditOutcome> update_element(Model& model, Op::UpdateElement op);
CoreResult<EditOutcome> delete_element(Model& model, Op::DeleteElement op);
CoreResult<EditOutcome> add_relationship(Model& model, Op::AddRelationship op);
CoreResult<EditOutcome> update_relationship(Model& model, Op::UpdateRelationship op);
CoreResult<EditOutcome> delete_relationship(Model& model, Op::DeleteRelationship op);

// Views and nodes.
CoreResult<EditOutcome> add_view(Model& model, Op::AddView op);
CoreResult<EditOutcome> update_view(Model& model, Op::UpdateView op);
CoreResult<EditOutcome> insert_template(Model& model, Op::InsertTemplate op);
CoreResult<EditOutcome> resize_node(Model& model, Op::ResizeNode op);
CoreResult<EditOutcome> reorder_nodes(Model& model, Op::ReorderNodes op);
CoreResult<EditOutcome> delete_view(Model& model, Op::DeleteView op);
CoreResult<EditOutcome> add_to_view(Model& model, Op::AddToView op);
CoreResult<EditOutcome> remove_from_view(Model& model, Op::RemoveFromView op);
CoreResult<EditOutcome> move_nodes(Model& model, Op::MoveNodes op);

// The automatic layout as the view-filling steps take it: the auto_layout edit without a grid.
const model::AutoLayout& auto_layout_step();

// Layout.
CoreResult<EditOutcome> auto_layout(Model& model, const Op::AutoLayout& op);
CoreResult<EditOutcome> populate_view(Model& model, const Op::PopulateView& op);

// Derived views (derived_views.cpp).
CoreResult<EditOutcome> open_element(Model& model, const Op::OpenElement& op);
CoreResult<EditOutcome> lineage_view(Model& model, const Op::LineageView& op);
CoreResult<EditOutcome> trace_view(Model& model, const Op::TraceView& op);
CoreResult<EditOutcome> call_graph(Model& model, const Op::CallGraph& op);

// The model as a whole.
CoreResult<EditOutcome> save_version(Model& model, Op::SaveVersion op);
CoreResult<EditOutcome> restore_version(Model& model, Op::RestoreVersion op);
CoreResult<EditOutcome> delete_version(Model& model, Op::DeleteVersion op);
CoreResult<EditOutcome> update_model(Model& model, Op::UpdateModel op);
CoreResult<EditOutcome> paste(Model& model, Op::Paste op);
// `depth` counts the batches around this one (0 for a batch applied on its own).
CoreResult<EditOutcome> batch(Model& model, Op::Batch op, std::size_t depth);

// Data modelling.
CoreResult<EditOutcome> infer_foreign_keys(Model& model, const Op::InferForeignKeys& op);
CoreResult<EditOutcome> derive_logical(Model& model, const Op::DeriveLogical& op);
CoreResult<EditOutcome> derive_physical(Model& model, const Op::DerivePhysical& op);
CoreResult<EditOutcome> apply_naming(Model& model, const Op::ApplyNaming& op);
// Records key-profiling outcomes in a run (core/assess/profile_results.hpp).
CoreResult<EditOutcome> profile_assessment(Model& model, const Op::ProfileAssessment& op);
CoreResult<EditOutcome> run_assessment(Model& model, const Op::RunAssessment& op);
CoreResult<EditOutcome> decide_assessment(Model& model, const Op::DecideAssessment& op);

// Merges property changes into a line's or a view's map: an empty value removes its key, any
// other sets it; keys and values are taken as they came.
void merge_properties(base::json::TextMap& properties, const base::json::TextMap& changes);

// The dispatch, for the batch's members.
CoreResult<EditOutcome> apply_at_depth(Model& model, Op op, std::size_t depth);

} // namespace quav::core::edit::branch
