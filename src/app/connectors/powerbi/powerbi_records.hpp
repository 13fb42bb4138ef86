// The arguments of the Power BI commands, one request record per command (read as
// app/command_table/connector_commands.hpp says).
#pragma once

#include "base/json/record.hpp"
#include "core/powerbi/powerbi_options.hpp"

namespace quav::app::connectors::powerbi {

struct PbiWorkspacesRequest {
    core::powerbi::Auth auth;
};
struct PbiScanRequest {
    core::powerbi::Auth auth;
    core::powerbi::ScanOptions options;
};

const base::json::RecordDesc& json_record(const PbiWorkspacesRequest*);
const base::json::RecordDesc& json_record(const PbiScanRequest*);

} // namespace quav::app::connectors::powerbi
