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
CoreResult<EditOutcome> resize_node(Model& model, Op::ResizeNode op);
CoreResult<EditOutcome> reorder_nodes(Model& model, Op::ReorderNodes op);
CoreResult<EditOutcome> delete_view(Model& model, Op::DeleteView op);
CoreResult<EditOutcome> add_to_view(Model& model, Op::AddToView op);
CoreResult<EditOutcome> remove_from_view(Model& model, Op::RemoveFromView op);
CoreResult<EditOutcome> move_nodes(Model& model, Op::MoveNodes op);

// The automatic layout as the view-filling steps take it: the layout room's, through the joined
// table.
const model::AutoLayout& auto_layout_step();

// The model as a whole.
CoreResult<EditOutcome> save_version(Model& model, Op::SaveVersion op);
CoreResult<EditOutcome> restore_version(Model& model, Op::RestoreVersion op);
CoreResult<EditOutcome> delete_version(Model& model, Op::DeleteVersion op);
CoreResult<EditOutcome> update_model(Model& model, Op::UpdateModel op);
CoreResult<EditOutcome> paste(Model& model, Op::Paste op);
// `depth` counts the batches around this one (0 for a batch applied on its own).
CoreResult<EditOutcome> batch(Model& model, Op::Batch op, std::size_t depth);

// Merges property changes into a line's or a view's map: an empty value removes its key, any
// other sets it; keys and values are taken as they came.
void merge_properties(base::json::TextMap& properties, const base::json::TextMap& changes);
void merge_properties(model::BoxedTextMap& properties, const base::json::TextMap& changes);

// The dispatch, for the batch's members.
CoreResult<EditOutcome> apply_at_depth(Model& model, Op op, std::size_t depth);

} // namespace quav::core::edit::branch
