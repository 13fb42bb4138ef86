/*
 * Routes an edit operation to the branch function that carries it out. apply_edit enters at depth
 * 0, and apply_at_depth visits the operation's variant with a Dispatch holding the model and the
 * depth. The batch branch calls apply_at_depth again for its members with the depth raised by one,
 * so nested batches recurse through here. The operation is moved all the way down and is used up
 * by the call.
 */
#include "core/edit/apply_edit.hpp"

#include "base/try.hpp"
#include "core/edit/branches.hpp"
#include "core/edit/feature_table.hpp"

#include <fmt/format.h>

#include <utility>
#include <variant>

namespace quav::core::edit {

// Only builds the error; a branch that refuses has to return it wrapped in std::unexpected.
model::CoreError not_available(std::string_view operation) {
    return model::CoreError::invalid(fmt::format("{} is not available in this build yet", operation));
}

namespace branch {

// The table's entry is dereferenced without a check, so it must be set before a branch asks for
// the step.
const model::AutoLayout& auto_layout_step() { return *feature_table().auto_layout; }

namespace {

// The dispatch as an overload set: one call operator per alternative of `Op::variant`. An
// operation added to the variant without its own line here would take the deleted template, so
// std::visit stops the build instead of letting the new kind fall through to a default.
class Dispatch {
public:
    Dispatch(Model& model, std::size_t depth) : model_(model), depth_(depth) {}

    CoreResult<EditOutcome> operator()(Op::AddElement&& op) const { return add_element(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::UpdateElement&& op) const { return update_element(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::DeleteElement&& op) const { return delete_element(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::AddRelationship&& op) const {
        return add_relationship(model_, std::move(op));
    }
    CoreResult<EditOutcome> operator()(Op::UpdateRelationship&& op) const {
        return update_relationship(model_, std::move(op));
    }
    CoreResult<EditOutcome> operator()(Op::DeleteRelationship&& op) const {
        return delete_relationship(model_, std::move(op));
    }
    CoreResult<EditOutcome> operator()(Op::AddView&& op) const { return add_view(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::UpdateView&& op) const { return update_view(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::ResizeNode&& op) const { return resize_node(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::SaveVersion&& op) const { return save_version(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::RestoreVersion&& op) const { return restore_version(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::DeleteVersion&& op) const { return delete_version(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::ReorderNodes&& op) const { return reorder_nodes(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::DeleteView&& op) const { return delete_view(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::AddToView&& op) const { return add_to_view(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::RemoveFromView&& op) const {
        return remove_from_view(model_, std::move(op));
    }
    CoreResult<EditOutcome> operator()(Op::MoveNodes&& op) const { return move_nodes(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::UpdateModel&& op) const { return update_model(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::Paste&& op) const { return paste(model_, std::move(op)); }
    // The one branch that needs the depth: it refuses at kMaxBatchNesting before touching its
    // members. An outermost batch gets 0, a batch directly inside it 1.
    CoreResult<EditOutcome> operator()(Op::Batch&& op) const { return batch(model_, std::move(op), depth_); }

    // A feature room's transform, applied through its entry in the joined table.
    CoreResult<EditOutcome> operator()(FeatureOp&& op) const { return op.transform().apply(model_, op.record()); }

    // On an equal match overload resolution prefers a non-template function, so operations with
    // their own line above never reach this one.
    template <class Unhandled>
    CoreResult<EditOutcome> operator()(Unhandled&&) const = delete;

private:
    // A reference, so the const call operators can still change the caller's model.
    Model& model_;
    std::size_t depth_;
};

} // namespace

CoreResult<EditOutcome> apply_at_depth(Model& model, Op op, std::size_t depth) {
    // The move is required: the overloads take rvalues, and an lvalue variant would select the
    // deleted template instead.
    return std::visit(Dispatch(model, depth), std::move(op.variant));
}

} // namespace branch

model::CoreResult<EditOutcome> apply_edit(model::Model& model, Op op) {
    return branch::apply_at_depth(model, std::move(op), 0);
}

} // namespace quav::core::edit
