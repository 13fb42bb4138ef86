// The arguments of the Snowflake commands, each command's read as one request record before
// the command does anything else: a refusal ends it with "invalid args `{key}` for command
// `{command}`: {reason}" and no request leaves the program. A record that carries a secret
// describes a wrong value by its kind alone, the whole argument included.
#pragma once

#include "base/json/record.hpp"
#include "core/connectors/snowflake.hpp"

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
