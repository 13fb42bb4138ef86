#include "core/planner/plan_options.hpp"

#include "core/json/source.hpp"

namespace quav::core::planner {

// Every field has a default, so an array may stop early; an operation without options does not
// come through here at all and keeps `PlanOptions::empty()`.
const json::RecordDesc& json_record(const PlanOptions*) {
    using json::Need;
    static const json::RecordDesc desc =
        json::make_record("PlanOptions", {
                                             json::field<&PlanOptions::from_view>("from_view", Need::defaulted),
                                             json::field<&PlanOptions::ids>("ids", Need::defaulted),
                                             json::field<&PlanOptions::detail>("detail", Need::defaulted),
                                             json::field<&PlanOptions::bands>("bands", Need::defaulted),
                                             json::field<&PlanOptions::route>("route", Need::defaulted),
                                             json::field<&PlanOptions::flows_only>("flows_only", Need::defaulted),
                                             json::field<&PlanOptions::replace>("replace", Need::defaulted),
                                             json::field<&PlanOptions::name>("name", Need::defaulted),
                                             json::field<&PlanOptions::placeholders>("placeholders", Need::defaulted),
                                             json::field<&PlanOptions::cloud>("cloud", Need::defaulted),
                                         });
    return desc;
}

json::Result<PlanOptions> read_plan_options(json::Source& source) { return json::Codec<PlanOptions>::read(source); }

} // namespace quav::core::planner
