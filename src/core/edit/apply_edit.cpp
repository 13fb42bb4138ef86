#include "core/edit/apply_edit.hpp"

#include "base/try.hpp"
#include "core/edit/branches.hpp"
#include "core/planner/placement.hpp"

#include <fmt/format.h>

#include <utility>
#include <variant>

namespace quav::core::edit {

model::CoreError not_available(std::string_view operation) {
    return model::CoreError::invalid(fmt::format("{} is not available in this build yet", operation));
}

namespace branch {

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
    CoreResult<EditOutcome> operator()(Op::InsertTemplate&& op) const { return insert_template(model_, std::move(op)); }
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
    CoreResult<EditOutcome> operator()(Op::AutoLayout&& op) const { return auto_layout(model_, op); }
    CoreResult<EditOutcome> operator()(Op::PopulateView&& op) const { return populate_view(model_, op); }
    CoreResult<EditOutcome> operator()(Op::UpdateModel&& op) const { return update_model(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::Paste&& op) const { return paste(model_, std::move(op)); }
    CoreResult<EditOutcome> operator()(Op::Batch&& op) const { return batch(model_, std::move(op), depth_); }
    CoreResult<EditOutcome> operator()(Op::InferForeignKeys&& op) const { return infer_foreign_keys(model_, op); }
    CoreResult<EditOutcome> operator()(Op::DeriveLogical&& op) const { return derive_logical(model_, op); }
    CoreResult<EditOutcome> operator()(Op::DerivePhysical&& op) const { return derive_physical(model_, op); }
    CoreResult<EditOutcome> operator()(Op::ApplyNaming&& op) const { return apply_naming(model_, op); }
    CoreResult<EditOutcome> operator()(Op::TraceView&& op) const { return trace_view(model_, op); }
    CoreResult<EditOutcome> operator()(Op::LineageView&& op) const { return lineage_view(model_, op); }
    CoreResult<EditOutcome> operator()(Op::OpenElement&& op) const { return open_element(model_, op); }
    CoreResult<EditOutcome> operator()(Op::CallGraph&& op) const { return call_graph(model_, op); }
    CoreResult<EditOutcome> operator()(Op::ProfileAssessment&& op) const { return profile_assessment(model_, op); }

    CoreResult<EditOutcome> operator()(Op::ReferenceArchitecture&& op) const {
        return EditOutcome{.created = TRY(planner::place_on_reference_architecture(model_, op.options))};
    }

    CoreResult<EditOutcome> operator()(Op::RunAssessment&& op) const { return run_assessment(model_, op); }
    CoreResult<EditOutcome> operator()(Op::DecideAssessment&& op) const { return decide_assessment(model_, op); }

    template <class Unhandled>
    CoreResult<EditOutcome> operator()(Unhandled&&) const = delete;

private:
    Model& model_;
    std::size_t depth_;
};

} // namespace

CoreResult<EditOutcome> apply_at_depth(Model& model, Op op, std::size_t depth) {
    return std::visit(Dispatch(model, depth), std::move(op.variant));
}

} // namespace branch

model::CoreResult<EditOutcome> apply_edit(model::Model& model, Op op) {
    return branch::apply_at_depth(model, std::move(op), 0);
}

} // namespace quav::core::edit
