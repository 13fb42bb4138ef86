// The arguments of the API description commands, one request record per command (read as
// app/command_table/connector_commands.hpp says).
#pragma once

#include "base/json/record.hpp"
#include "core/api/api_options.hpp"

#include <string>
#include <vector>

namespace quav::app::connectors::api {

struct ApiImportRequest {
    core::api::ApiOptions options;
};
struct ApiProbeRequest {
    std::vector<std::string> targets;
    core::api::ApiAuth auth;
    // The targets the header may go to (rows the user ticked to send credentials); none by default.
    std::vector<std::string> auth_targets;
};

const base::json::RecordDesc& json_record(const ApiImportRequest*);
const base::json::RecordDesc& json_record(const ApiProbeRequest*);

} // namespace quav::app::connectors::api
