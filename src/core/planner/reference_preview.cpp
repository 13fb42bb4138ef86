#include "core/planner/reference_preview.hpp"

namespace quav::core::planner {

const json::RecordDesc& json_record(const LaneSummary*) {
    using json::Need;
    static const json::RecordDesc desc = json::make_record("LaneSummary", {
        json::field<&LaneSummary::lane>("lane", Need::required),
        json::field<&LaneSummary::label>("label", Need::required),
        json::field<&LaneSummary::boxes>("boxes", Need::required),
        json::field<&LaneSummary::elements>("elements", Need::required),
        json::field<&LaneSummary::names>("names", Need::required),
    });
    return desc;
}

const json::RecordDesc& json_record(const ReferencePreview*) {
    using json::Need;
    static const json::RecordDesc desc = json::make_record("ReferencePreview", {
        json::field<&ReferencePreview::lanes>("lanes", Need::required),
        json::field<&ReferencePreview::left_out>("left_out", Need::required),
        json::field<&ReferencePreview::left_out_count>("left_out_count", Need::required),
    });
    return desc;
}

json::Result<PlanOptions> read_reference_preview_options(const json::Value& options) {
    return json::from_value<PlanOptions>(options);
}

} // namespace quav::core::planner
