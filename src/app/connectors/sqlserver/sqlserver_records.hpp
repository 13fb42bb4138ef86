// The arguments of the SQL Server commands, each command's read as one request record before
// the command does anything else: a refusal ends it with "invalid args `{key}` for command
// `{command}`: {reason}" and no request leaves the program. A record that carries a secret
// describes a wrong value by its kind alone, the whole argument included.
#pragma once

#include "base/json/record.hpp"
#include "core/connectors/sqlserver.hpp"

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
