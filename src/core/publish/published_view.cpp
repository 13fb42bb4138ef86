/*
 * Ties the JSON keys of a published view to its fields; the pointer argument only selects the
 * overload and is never read.
 */
#include "core/publish/published_view.hpp"

namespace quav::core::publish {

const base::json::RecordDesc& json_record(const PublishedView*) {
    using base::json::Need;
    // Built on the first call and kept, so the returned reference stays valid.
    static const base::json::RecordDesc desc = base::json::make_record(
        "PublishedView", {
                             base::json::field<&PublishedView::name>("name", Need::required),
                             base::json::field<&PublishedView::description>("description", Need::defaulted),
                             base::json::field<&PublishedView::svg>("svg", Need::required),
                         });
    return desc;
}

} // namespace quav::core::publish
