/*
 * Describes to the JSON layer how the reference preview is written, and reads the command's
 * options. Each json_record overload returns the field table of one type; the pointer parameter is
 * unnamed and unused, serving only to pick the overload. Reading hands the value straight to
 * from_value, whose result, error included, goes back unchanged.
 */
#include "core/planner/reference_preview.hpp"

namespace quav::core::planner {

const base::json::RecordDesc& json_record(const LaneSummary*) {
    using base::json::Need;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order of the fields is the order of the keys in the output.
    static const base::json::RecordDesc desc = base::json::make_record(
        "LaneSummary", {
                           base::json::field<&LaneSummary::lane>("lane", Need::required),
                           base::json::field<&LaneSummary::label>("label", Need::required),
                           base::json::field<&LaneSummary::boxes>("boxes", Need::required),
                           base::json::field<&LaneSummary::elements>("elements", Need::required),
                           base::json::field<&LaneSummary::names>("names", Need::required),
                       });
    return desc;
}

const base::json::RecordDesc& json_record(const ReferencePreview*) {
    using base::json::Need;
    static const base::json::RecordDesc desc = base::json::make_record(
        "ReferencePreview", {
                                base::json::field<&ReferencePreview::lanes>("lanes", Need::required),
                                base::json::field<&ReferencePreview::left_out>("left_out", Need::required),
                                base::json::field<&ReferencePreview::left_out_count>("left_out_count", Need::required),
                            });
    return desc;
}

base::json::Result<PlanOptions> read_reference_preview_options(const base::json::Value& options) {
    return base::json::from_value<PlanOptions>(options);
}

} // namespace quav::core::planner
