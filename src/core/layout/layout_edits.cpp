/*
 * Connects the two layout edits to the edit engine through overloads chosen by edit type:
 * `json_record` describes the fields, `op_label` names the step and `apply_op` changes the model.
 * Both edits end up in `lay_out_view`, the second one by way of a callback handed to
 * `populate_view`.
 */
#include "core/layout/layout_edits.hpp"

#include "base/try.hpp"
#include "core/edit/captions.hpp"
#include "core/layout/layout.hpp"

#include <fmt/format.h>

namespace quav::core::layout {

using base::json::Need;
using edit::EditOutcome;
using model::CoreResult;
using model::Model;

// The pointer only selects the overload and is not read. The description is built on the first
// call and shared by later ones.
const base::json::RecordDesc& json_record(const AutoLayout*) {
    static const auto desc = base::json::make_record("variant Op::AutoLayout",
                                                     {
                                                         base::json::field<&AutoLayout::view>("view", Need::required),
                                                         base::json::field<&AutoLayout::grid>("grid", Need::defaulted),
                                                     });
    return desc;
}

const base::json::RecordDesc& json_record(const PopulateView*) {
    static const auto desc = base::json::make_record("variant Op::PopulateView",
                                                     {base::json::field<&PopulateView::view>("view", Need::required)});
    return desc;
}

std::string op_label(const AutoLayout& op, const Model& before) {
    return fmt::format("Auto layout {}", edit::view_name_or_id(before, op.view));
}

std::string op_label(const PopulateView& op, const Model& before) {
    return fmt::format("Fill view {}", edit::view_name_or_id(before, op.view));
}

// The returned reference stays valid because the function object is static. It passes no options,
// so positions are not snapped and the view's own settings apply.
const model::AutoLayout& auto_layout_step() {
    static const model::AutoLayout layout = [](Model& model, std::string_view view_id) -> CoreResult<void> {
        return lay_out_view(model, view_id);
    };
    return layout;
}

CoreResult<EditOutcome> apply_op(Model& model, const AutoLayout& op) {
    // Without settings here, the view's "layout." properties decide the arrangement; the edit
    // itself can choose only the grid.
    TRY(lay_out_view(model, op.view, {.grid = op.grid, .settings = std::nullopt}));
    return EditOutcome{};
}

CoreResult<EditOutcome> apply_op(Model& model, const PopulateView& op) {
    TRY(model::populate_view(model, op.view, auto_layout_step()));
    return EditOutcome{};
}

} // namespace quav::core::layout
