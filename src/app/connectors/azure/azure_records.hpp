// The arguments of the Azure commands, one request record per command (read as
// app/command_table/connector_commands.hpp says).
#pragma once

#include "base/json/record.hpp"
#include "core/azure/azure_options.hpp"

namespace quav::app::connectors::azure {

struct AzureScanRequest {
    core::azure::AzureOptions options;
};

const base::json::RecordDesc& json_record(const AzureScanRequest*);

} // namespace quav::app::connectors::azure
