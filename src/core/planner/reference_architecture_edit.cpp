/*
 * Connects the planner to the edit engine: describes the operation's options for JSON, names its
 * history step and runs the placement.
 */
#include "core/planner/reference_architecture_edit.hpp"

#include "base/try.hpp"
#include "core/planner/placement.hpp"

namespace quav::core::planner {

const base::json::RecordDesc& json_record(const ReferenceArchitecture*) {
    static const auto desc = base::json::make_record(
        "variant Op::ReferenceArchitecture",
        {base::json::field<&ReferenceArchitecture::options>("options", base::json::Need::defaulted)});
    return desc;
}

std::string op_label(const ReferenceArchitecture& op, const model::Model&) {
    return op.options.replace ? "Lay out on the reference architecture" : "Reference architecture view";
}

model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const ReferenceArchitecture& op) {
    // TRY passes a placement error on to the caller, so an outcome exists only once a view has its
    // id.
    return edit::EditOutcome{.created = TRY(place_on_reference_architecture(model, op.options))};
}

} // namespace quav::core::planner
