// The arguments of the catalogue source commands, one request record per command (read as
// app/command_table/connector_commands.hpp says).
#pragma once

#include "base/json/record.hpp"
#include "core/sources/source.hpp"

namespace quav::app::connectors::sources {

struct SourceImportRequest {
    core::sources::Source source;
};

const base::json::RecordDesc& json_record(const SourceImportRequest*);

} // namespace quav::app::connectors::sources
