/*
 * Describes the JSON form of the command arguments, with each field marked required.
 */
#include "app/connectors/snowflake/snowflake_records.hpp"

#include "base/json/tagged.hpp"

namespace quav::app::connectors::snowflake {

namespace json = base::json;
using json::Need;

// The pointer only selects the overload by its type and is never read. The description is built on
// the first call and kept, so the returned reference stays valid.
const json::RecordDesc& json_record(const SnowflakeDatabasesRequest*) {
    using R = SnowflakeDatabasesRequest;
    static const auto desc =
        json::make_record("SnowflakeDatabasesRequest", {json::field<&R::connection>("connection", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const SnowflakeScanRequest*) {
    using R = SnowflakeScanRequest;
    static const auto desc =
        json::make_record("SnowflakeScanRequest", {json::field<&R::connection>("connection", Need::required),
                                                   json::field<&R::options>("options", Need::required)});
    return desc;
}

} // namespace quav::app::connectors::snowflake
