// The arguments of the Databricks commands, one request record per command (read as
// app/command_table/connector_commands.hpp says).
//
// The Databricks script and profile listing take theirs with the Databricks client.
#pragma once

#include "base/json/record.hpp"
#include "core/databricks/credentials.hpp"
#include "core/databricks/options.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quav::app::connectors::databricks {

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

const base::json::RecordDesc& json_record(const DbxConnectRequest*);
const base::json::RecordDesc& json_record(const DbxSyncRequest*);
const base::json::RecordDesc& json_record(const DbxImportFilesRequest*);
const base::json::RecordDesc& json_record(const DbxMlScanRequest*);

} // namespace quav::app::connectors::databricks
