#include "core/merge/merge_summary.hpp"

namespace quav::core::merge {

const json::RecordDesc& json_record(const MergeSummary*) {
    using json::Need;
    static const json::RecordDesc desc = json::make_record("MergeSummary", {
        json::field<&MergeSummary::elements_added>("elements_added", Need::required),
        json::field<&MergeSummary::elements_updated>("elements_updated", Need::required),
        json::field<&MergeSummary::relationships_added>("relationships_added", Need::required),
        json::field<&MergeSummary::relationships_updated>("relationships_updated", Need::required),
        json::field<&MergeSummary::stale>("stale", Need::required),
        json::field<&MergeSummary::stitched>("stitched", Need::required),
        json::field<&MergeSummary::views>("views", Need::required),
        json::field<&MergeSummary::changes>("changes", Need::required),
        json::field<&MergeSummary::draft>("draft", Need::optional),
    });
    return desc;
}

} // namespace quav::core::merge
