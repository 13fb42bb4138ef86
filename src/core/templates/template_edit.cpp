/*
 * Carries out the insertion of a template as one edit. The template is instantiated into the
 * model, the new view is laid out again if it shows columns, and its id becomes the outcome.
 */
#include "core/templates/template_edit.hpp"

#include "base/try.hpp"
#include "core/layout/layout_edits.hpp"
#include "core/model/lookup.hpp"
#include "core/templates/instantiate_template.hpp"
#include "core/templates/template_catalogue.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::templates {

const base::json::RecordDesc& json_record(const InsertTemplate*) {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. The unnamed pointer only picks the overload.
    static const auto desc = base::json::make_record(
        "variant Op::InsertTemplate",
        {base::json::field<&InsertTemplate::template_id>("template", base::json::Need::required)});
    return desc;
}

std::string op_label(const InsertTemplate& op, const model::Model&) {
    return fmt::format("Insert template {}", template_display_name(op.template_id));
}

model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const InsertTemplate& op) {
    std::string id = TRY(instantiate_template(model, op.template_id));
    auto index = model::view_index(model, id);
    const auto shows_columns = [&](const model::Node& node) {
        // A node whose element is not found counts as showing no columns.
        const auto* element = model::find_element(model, node.element);
        return element != nullptr && !element->columns.empty();
    };
    // Tables with columns need room the template's positions do not give them.
    if (index && std::ranges::any_of(model.views[*index]->nodes, shows_columns)) {
        TRY(layout::auto_layout_step()(model, id));
    }
    // The id is moved only here, after the look-up and the layout have read it.
    return edit::EditOutcome{std::move(id)};
}

} // namespace quav::core::templates
