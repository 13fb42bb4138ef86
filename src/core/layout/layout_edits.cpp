// The layout branches of apply_edit: laying a view out, and filling a view with what its
// viewpoint suits and laying it out. Both run inside the calling edit's one undoable step; a
// failure leaves the caller to put its copy of the model back.
#include "core/edit/apply_edit.hpp"
#include "core/edit/branches.hpp"

#include "base/try.hpp"
#include "core/layout/layout.hpp"
#include "core/model/view_filling.hpp"

namespace quav::core::edit::branch {

const model::AutoLayout& auto_layout_step() {
    static const model::AutoLayout layout = [](Model& model, std::string_view view_id) -> CoreResult<void> {
        return layout::lay_out_view(model, view_id);
    };
    return layout;
}

CoreResult<EditOutcome> auto_layout(Model& model, const Op::AutoLayout& op) {
    TRY(layout::lay_out_view(model, op.view, {.grid = op.grid, .settings = std::nullopt}));
    return EditOutcome{};
}

CoreResult<EditOutcome> populate_view(Model& model, const Op::PopulateView& op) {
    TRY(model::populate_view(model, op.view, auto_layout_step()));
    return EditOutcome{};
}

} // namespace quav::core::edit::branch
