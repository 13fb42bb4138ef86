// The arguments of the SQL Server commands, one request record per command (read as
// app/command_table/connector_commands.hpp says).
#pragma once

#include "base/json/record.hpp"
#include "core/sqlserver/sqlserver_records.hpp"

namespace quav::app::connectors::sqlserver {

struct SqlDatabasesRequest {
    core::sqlserver::Connection connection;
};
struct SqlScanRequest {
    core::sqlserver::Connection connection;
    core::sqlserver::ScanOptions options;
};

const base::json::RecordDesc& json_record(const SqlDatabasesRequest*);
const base::json::RecordDesc& json_record(const SqlScanRequest*);

} // namespace quav::app::connectors::sqlserver
