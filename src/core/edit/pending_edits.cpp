// The branches of apply_edit whose work belongs to subsystems this build does not have yet:
// automatic layout, the planner, derived views, data modelling and assessment. Each is refused
// with the same "not available" error before the model is touched. Where the missing work can
// be told to be unneeded without it (filling a view that lacks nothing), the edit succeeds;
// filling a view that lacks something fails at its layout step.
#include "core/edit/apply_edit.hpp"
#include "core/edit/branches.hpp"

#include "core/model/lookup.hpp"
#include "core/model/view_filling.hpp"

namespace quav::core::edit::branch {

const model::AutoLayout& pending_layout() {
    static const model::AutoLayout layout = [](Model&, std::string_view) -> CoreResult<void> {
        return std::unexpected(not_available("auto_layout"));
    };
    return layout;
}

CoreResult<EditOutcome> auto_layout(Model& model, const Op::AutoLayout& op) {
    if (auto view = model::view_or_error(model, op.view); !view) return std::unexpected(view.error());
    return std::unexpected(not_available("auto_layout"));
}

CoreResult<EditOutcome> populate_view(Model& model, const Op::PopulateView& op) {
    if (auto filled = model::populate_view(model, op.view, pending_layout()); !filled) {
        return std::unexpected(std::move(filled).error());
    }
    return EditOutcome{};
}

} // namespace quav::core::edit::branch
