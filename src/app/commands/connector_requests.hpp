// The arguments of the connector commands, each command's read as one request record before
// the command does anything else: a refusal ends it with "invalid args `{key}` for command
// `{command}`: {reason}" and no request leaves the program. The records that carry secrets
// describe a wrong value by its kind alone, the whole argument included.
//
// The Databricks script and profile listing take theirs with the Databricks client.
#pragma once

#include "base/json/record.hpp"
#include "core/api/api_options.hpp"
#include "core/azure/azure_options.hpp"
#include "core/databricks/credentials.hpp"
#include "core/databricks/options.hpp"
#include "core/dbt/dbt_options.hpp"
#include "core/powerbi/powerbi_options.hpp"
#include "core/schedulers/scheduler_source.hpp"
#include "core/snowflake/snowflake_records.hpp"
#include "core/sources/source.hpp"
#include "core/sqlserver/sqlserver_records.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quav::app::commands {

struct SchedulerImportRequest {
    core::schedulers::Source source;
};
struct SourceImportRequest {
    core::sources::Source source;
};
struct ApiImportRequest {
    core::api::ApiOptions options;
};
struct ApiProbeRequest {
    std::vector<std::string> targets;
    core::api::ApiAuth auth;
    // The targets the header may go to (rows the user ticked to send credentials); none by default.
    std::vector<std::string> auth_targets;
};
struct DbtImportRequest {
    core::dbt::DbtOptions options;
    std::optional<core::dbt::DbtCloud> cloud; // none: no dbt Cloud read
};
struct AzureScanRequest {
    core::azure::AzureOptions options;
};
struct PbiWorkspacesRequest {
    core::powerbi::Auth auth;
};
struct PbiScanRequest {
    core::powerbi::Auth auth;
    core::powerbi::ScanOptions options;
};
struct SnowflakeDatabasesRequest {
    core::snowflake::Connection connection;
};
struct SnowflakeScanRequest {
    core::snowflake::Connection connection;
    core::snowflake::ScanOptions options;
};
struct SqlDatabasesRequest {
    core::sqlserver::Connection connection;
};
struct SqlScanRequest {
    core::sqlserver::Connection connection;
    core::sqlserver::ScanOptions options;
};
struct DbxConnectRequest {
    core::databricks::Credentials credentials;
};
struct DbxSyncRequest {
    core::databricks::SyncOptions options;
};
struct DbxImportFilesRequest {
    core::databricks::MapOptions options;
    std::optional<std::vector<std::string>> paths; // none or empty: the user picks the files
};
struct DbxMlScanRequest {
    core::databricks::MlOptions options;
};

const base::json::RecordDesc& json_record(const SchedulerImportRequest*);
const base::json::RecordDesc& json_record(const SourceImportRequest*);
const base::json::RecordDesc& json_record(const ApiImportRequest*);
const base::json::RecordDesc& json_record(const ApiProbeRequest*);
const base::json::RecordDesc& json_record(const DbtImportRequest*);
const base::json::RecordDesc& json_record(const AzureScanRequest*);
const base::json::RecordDesc& json_record(const PbiWorkspacesRequest*);
const base::json::RecordDesc& json_record(const PbiScanRequest*);
const base::json::RecordDesc& json_record(const SnowflakeDatabasesRequest*);
const base::json::RecordDesc& json_record(const SnowflakeScanRequest*);
const base::json::RecordDesc& json_record(const SqlDatabasesRequest*);
const base::json::RecordDesc& json_record(const SqlScanRequest*);
const base::json::RecordDesc& json_record(const DbxConnectRequest*);
const base::json::RecordDesc& json_record(const DbxSyncRequest*);
const base::json::RecordDesc& json_record(const DbxImportFilesRequest*);
const base::json::RecordDesc& json_record(const DbxMlScanRequest*);

} // namespace quav::app::commands
