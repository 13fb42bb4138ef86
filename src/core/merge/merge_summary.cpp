/*
 * Tells the JSON layer how MergeSummary maps to keys through one table that pairs each key with a
 * member and says whether it must be present.
 */
#include "core/merge/merge_summary.hpp"

namespace quav::core::merge {

// The pointer is unnamed and never read: its type alone picks this overload.
const base::json::RecordDesc& json_record(const MergeSummary*) {
    using base::json::Need;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const base::json::RecordDesc desc = base::json::make_record(
        "MergeSummary",
        {
            base::json::field<&MergeSummary::elements_added>("elements_added", Need::required),
            base::json::field<&MergeSummary::elements_updated>("elements_updated", Need::required),
            base::json::field<&MergeSummary::relationships_added>("relationships_added", Need::required),
            base::json::field<&MergeSummary::relationships_updated>("relationships_updated", Need::required),
            base::json::field<&MergeSummary::stale>("stale", Need::required),
            base::json::field<&MergeSummary::stitched>("stitched", Need::required),
            base::json::field<&MergeSummary::views>("views", Need::required),
            base::json::field<&MergeSummary::changes>("changes", Need::required),
            base::json::field<&MergeSummary::draft>("draft", Need::optional),
        });
    return desc;
}

} // namespace quav::core::merge
