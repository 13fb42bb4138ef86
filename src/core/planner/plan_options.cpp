#include "core/planner/plan_options.hpp"

#include "base/json/source.hpp"

namespace quav::core::planner {

// Every field has a default, so an array may stop early; an operation without options does not
// come through here at all and keeps `PlanOptions::empty()`.
const base::json::RecordDesc& json_record(const PlanOptions*) {
    using base::json::Need;
    static const base::json::RecordDesc desc = base::json::make_record(
        "PlanOptions", {
                           base::json::field<&PlanOptions::from_view>("from_view", Need::defaulted),
                           base::json::field<&PlanOptions::ids>("ids", Need::defaulted),
                           base::json::field<&PlanOptions::detail>("detail", Need::defaulted),
                           base::json::field<&PlanOptions::bands>("bands", Need::defaulted),
                           base::json::field<&PlanOptions::route>("route", Need::defaulted),
                           base::json::field<&PlanOptions::flows_only>("flows_only", Need::defaulted),
                           base::json::field<&PlanOptions::replace>("replace", Need::defaulted),
                           base::json::field<&PlanOptions::name>("name", Need::defaulted),
                           base::json::field<&PlanOptions::placeholders>("placeholders", Need::defaulted),
                           base::json::field<&PlanOptions::cloud>("cloud", Need::defaulted),
                       });
    return desc;
}

} // namespace quav::core::planner
