#include "core/edit/apply_edit.hpp"

#include "core/edit/branches.hpp"

#include <fmt/format.h>

#include <type_traits>

namespace quav::core::edit {

model::CoreError not_available(std::string_view operation) {
    return model::CoreError::invalid(fmt::format("{} is not available in this build yet", operation));
}

namespace branch {

CoreResult<EditOutcome> apply_at_depth(Model& model, Op op, std::size_t depth) {
    OpKind kind = op.kind();
    return std::visit(
        [&](auto&& record) -> CoreResult<EditOutcome> {
            using R = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<R, Op::AddElement>) return add_element(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::UpdateElement>) return update_element(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::DeleteElement>) return delete_element(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::AddRelationship>)
                return add_relationship(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::UpdateRelationship>)
                return update_relationship(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::DeleteRelationship>)
                return delete_relationship(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::AddView>) return add_view(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::UpdateView>) return update_view(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::InsertTemplate>) return insert_template(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::ResizeNode>) return resize_node(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::SaveVersion>) return save_version(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::RestoreVersion>) return restore_version(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::DeleteVersion>) return delete_version(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::ReorderNodes>) return reorder_nodes(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::DeleteView>) return delete_view(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::AddToView>) return add_to_view(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::RemoveFromView>) return remove_from_view(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::MoveNodes>) return move_nodes(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::AutoLayout>) return auto_layout(model, record);
            else if constexpr (std::is_same_v<R, Op::PopulateView>) return populate_view(model, record);
            else if constexpr (std::is_same_v<R, Op::UpdateModel>) return update_model(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::Paste>) return paste(model, std::move(record));
            else if constexpr (std::is_same_v<R, Op::Batch>) return batch(model, std::move(record), depth);
            else if constexpr (std::is_same_v<R, Op::InferForeignKeys>) return infer_foreign_keys(model, record);
            else return std::unexpected(not_available(op_tag(kind)));
        },
        op.variant);
}

} // namespace branch

model::CoreResult<EditOutcome> apply_edit(model::Model& model, Op op) {
    return branch::apply_at_depth(model, std::move(op), 0);
}

} // namespace quav::core::edit
