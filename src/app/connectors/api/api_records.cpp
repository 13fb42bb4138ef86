/*
 * Describes the two request structs to the JSON reader, naming each field and whether it may be
 * left out.
 */
#include "app/connectors/api/api_records.hpp"

#include "base/json/tagged.hpp"

namespace quav::app::connectors::api {

namespace json = base::json;
using json::Need;

// The pointer only selects the overload and is not read. The static descriptor is built on the
// first call and shared afterwards.
const json::RecordDesc& json_record(const ApiImportRequest*) {
    using R = ApiImportRequest;
    static const auto desc =
        json::make_record("ApiImportRequest", {json::field<&R::options>("options", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const ApiProbeRequest*) {
    using R = ApiProbeRequest;
    static const auto desc =
        json::make_record("ApiProbeRequest", {json::field<&R::targets>("targets", Need::required),
                                              json::field<&R::auth>("auth", Need::required),
                                              json::field<&R::auth_targets>("auth_targets", Need::defaulted)});
    return desc;
}

} // namespace quav::app::connectors::api
