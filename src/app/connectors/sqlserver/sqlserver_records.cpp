/*
 * Gives the JSON layer one record description per SQL Server request, picked by the pointer's type
 * alone: the pointer is never read, so null will do.
 */
#include "app/connectors/sqlserver/sqlserver_records.hpp"

#include "base/json/tagged.hpp"

namespace quav::app::connectors::sqlserver {

namespace json = base::json;
using json::Need;

const json::RecordDesc& json_record(const SqlDatabasesRequest*) {
    using R = SqlDatabasesRequest;
    // Built on the first call and kept, so the returned reference stays valid.
    static const auto desc =
        json::make_record("SqlDatabasesRequest", {json::field<&R::connection>("connection", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const SqlScanRequest*) {
    using R = SqlScanRequest;
    static const auto desc =
        json::make_record("SqlScanRequest", {json::field<&R::connection>("connection", Need::required),
                                             json::field<&R::options>("options", Need::required)});
    return desc;
}

} // namespace quav::app::connectors::sqlserver
