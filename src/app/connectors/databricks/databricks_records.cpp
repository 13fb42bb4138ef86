/*
 * Tells the JSON reader which fields each Databricks request has and which of them must be
 * present. Each description is a function-local static, built on the first call and then shared,
 * so the returned reference stays valid for later callers.
 */
#include "app/connectors/databricks/databricks_records.hpp"

#include "base/json/tagged.hpp"

namespace quav::app::connectors::databricks {

namespace json = base::json;
using json::Need;

const json::RecordDesc& json_record(const DbxConnectRequest*) {
    using R = DbxConnectRequest;
    static const auto desc =
        json::make_record("DbxConnectRequest", {json::field<&R::credentials>("credentials", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const DbxSyncRequest*) {
    using R = DbxSyncRequest;
    static const auto desc = json::make_record("DbxSyncRequest", {json::field<&R::options>("options", Need::required)});
    return desc;
}

// Only `options` must be there. A request without `paths` is still valid and leaves the optional
// empty, which the import command takes as a wish to pick the files in a dialog.
const json::RecordDesc& json_record(const DbxImportFilesRequest*) {
    using R = DbxImportFilesRequest;
    static const auto desc =
        json::make_record("DbxImportFilesRequest", {json::field<&R::options>("options", Need::required),
                                                    json::field<&R::paths>("paths", Need::optional)});
    return desc;
}

const json::RecordDesc& json_record(const DbxMlScanRequest*) {
    using R = DbxMlScanRequest;
    static const auto desc =
        json::make_record("DbxMlScanRequest", {json::field<&R::options>("options", Need::required)});
    return desc;
}

} // namespace quav::app::connectors::databricks
