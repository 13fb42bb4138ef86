#include "app/connectors/azure/azure_records.hpp"

#include "base/json/tagged.hpp"

namespace quav::app::connectors::azure {

namespace json = base::json;
using json::Need;

const json::RecordDesc& json_record(const AzureScanRequest*) {
    using R = AzureScanRequest;
    static const auto desc =
        json::make_record("AzureScanRequest", {json::field<&R::options>("options", Need::required)});
    return desc;
}

} // namespace quav::app::connectors::azure
