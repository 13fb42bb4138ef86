/*
 * Ties the JSON arguments of each connector command to the members of its request struct. The
 * json_record overloads are chosen by pointer type, and each returns a description listing keys,
 * members and whether a key may be absent. A description is built on first use and then shared;
 * C++ makes that first initialisation thread-safe, so commands on different threads may ask for
 * the same one.
 */
#include "app/commands/connector_requests.hpp"

#include "base/json/tagged.hpp"

namespace quav::app::commands {

namespace json = base::json;
using json::Need;

// The pointer only selects the overload. It has no name and is never read, so its value does not
// matter.
const json::RecordDesc& json_record(const SchedulerImportRequest*) {
    using R = SchedulerImportRequest;
    // Static because the function returns a reference to it, which must stay valid after the
    // return.
    static const auto desc =
        json::make_record("SchedulerImportRequest", {json::field<&R::source>("source", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const SourceImportRequest*) {
    using R = SourceImportRequest;
    // The key is the same as in the scheduler request, but the member is a core::sources::Source,
    // so the two records cannot stand in for each other.
    static const auto desc =
        json::make_record("SourceImportRequest", {json::field<&R::source>("source", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const ApiImportRequest*) {
    using R = ApiImportRequest;
    static const auto desc =
        json::make_record("ApiImportRequest", {json::field<&R::options>("options", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const ApiProbeRequest*) {
    using R = ApiProbeRequest;
    // Leaving out auth_targets is accepted and gives an empty list, so the header goes to no
    // target unless the caller names it. The targets and auth keys have no such default.
    static const auto desc = json::make_record("ApiProbeRequest", {json::field<&R::targets>("targets", Need::required),
                                                                   json::field<&R::auth>("auth", Need::required),
                                                                   json::field<&R::auth_targets>("auth_targets", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const DbtImportRequest*) {
    using R = DbtImportRequest;
    // An absent cloud stays an empty optional, which keeps "no dbt Cloud read" apart from a cloud
    // record that was sent.
    static const auto desc = json::make_record("DbtImportRequest", {json::field<&R::options>("options", Need::required),
                                                                    json::field<&R::cloud>("cloud", Need::optional)});
    return desc;
}

const json::RecordDesc& json_record(const AzureScanRequest*) {
    using R = AzureScanRequest;
    static const auto desc =
        json::make_record("AzureScanRequest", {json::field<&R::options>("options", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const PbiWorkspacesRequest*) {
    using R = PbiWorkspacesRequest;
    static const auto desc = json::make_record("PbiWorkspacesRequest", {json::field<&R::auth>("auth", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const PbiScanRequest*) {
    using R = PbiScanRequest;
    // Takes auth under the same key and type as the workspaces request, so one auth object fits
    // both commands.
    static const auto desc = json::make_record("PbiScanRequest", {json::field<&R::auth>("auth", Need::required),
                                                                  json::field<&R::options>("options", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const SnowflakeDatabasesRequest*) {
    using R = SnowflakeDatabasesRequest;
    static const auto desc =
        json::make_record("SnowflakeDatabasesRequest", {json::field<&R::connection>("connection", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const SnowflakeScanRequest*) {
    using R = SnowflakeScanRequest;
    // Each scan carries the whole connection again beside its options; the request does not lean
    // on an earlier databases call.
    static const auto desc =
        json::make_record("SnowflakeScanRequest", {json::field<&R::connection>("connection", Need::required),
                                                   json::field<&R::options>("options", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const SqlDatabasesRequest*) {
    using R = SqlDatabasesRequest;
    static const auto desc =
        json::make_record("SqlDatabasesRequest", {json::field<&R::connection>("connection", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const SqlScanRequest*) {
    using R = SqlScanRequest;
    // Uses the same two keys as the Snowflake scan, but both members are the SQL Server types.
    static const auto desc =
        json::make_record("SqlScanRequest", {json::field<&R::connection>("connection", Need::required),
                                             json::field<&R::options>("options", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const DbxConnectRequest*) {
    using R = DbxConnectRequest;
    static const auto desc =
        json::make_record("DbxConnectRequest", {json::field<&R::credentials>("credentials", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const DbxSyncRequest*) {
    using R = DbxSyncRequest;
    // The sync, file import and ML scan requests all use the key options, each with a different
    // type behind it: SyncOptions, MapOptions and MlOptions.
    static const auto desc = json::make_record("DbxSyncRequest", {json::field<&R::options>("options", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const DbxImportFilesRequest*) {
    using R = DbxImportFilesRequest;
    // Here paths is optional where the probe's auth_targets is defaulted, matching its
    // std::optional member: arguments with options alone are accepted and leave paths without a
    // value.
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

} // namespace quav::app::commands
