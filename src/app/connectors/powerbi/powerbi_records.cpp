/*
 * Maps the JSON arguments of the two Power BI requests onto their records, with each listed field
 * required.
 */
#include "app/connectors/powerbi/powerbi_records.hpp"

#include "base/json/tagged.hpp"

namespace quav::app::connectors::powerbi {

namespace json = base::json;
using json::Need;

// The pointer only selects the overload by its type and is never read, so null will do.
const json::RecordDesc& json_record(const PbiWorkspacesRequest*) {
    using R = PbiWorkspacesRequest;
    static const auto desc = json::make_record("PbiWorkspacesRequest", {json::field<&R::auth>("auth", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const PbiScanRequest*) {
    using R = PbiScanRequest;
    // Built on the first call and then shared.
    static const auto desc = json::make_record("PbiScanRequest", {json::field<&R::auth>("auth", Need::required),
                                                                  json::field<&R::options>("options", Need::required)});
    return desc;
}

} // namespace quav::app::connectors::powerbi
