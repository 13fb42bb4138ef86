// The arguments of the Snowflake commands, one request record per command (read as
// app/command_table/connector_commands.hpp says).
#pragma once

#include "base/json/record.hpp"
#include "core/snowflake/snowflake_records.hpp"

namespace quav::app::connectors::snowflake {

struct SnowflakeDatabasesRequest {
    core::snowflake::Connection connection;
};
struct SnowflakeScanRequest {
    core::snowflake::Connection connection;
    core::snowflake::ScanOptions options;
};

const base::json::RecordDesc& json_record(const SnowflakeDatabasesRequest*);
const base::json::RecordDesc& json_record(const SnowflakeScanRequest*);

} // namespace quav::app::connectors::snowflake
