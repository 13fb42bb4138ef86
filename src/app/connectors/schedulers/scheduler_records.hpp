// The arguments of the scheduler commands, one request record per command (read as
// app/command_table/connector_commands.hpp says).
#pragma once

#include "base/json/record.hpp"
#include "core/schedulers/scheduler_source.hpp"

namespace quav::app::connectors::schedulers {

struct SchedulerImportRequest {
    core::schedulers::Source source;
};

const base::json::RecordDesc& json_record(const SchedulerImportRequest*);

} // namespace quav::app::connectors::schedulers
