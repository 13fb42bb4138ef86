// The arguments of the scheduler commands, each command's read as one request record before
// the command does anything else: a refusal ends it with "invalid args `{key}` for command
// `{command}`: {reason}" and no request leaves the program. A record that carries a secret
// describes a wrong value by its kind alone, the whole argument included.
#pragma once

#include "base/json/record.hpp"
#include "core/connectors/scheduler_source.hpp"

namespace quav::app::connectors::schedulers {

struct SchedulerImportRequest {
    core::schedulers::Source source;
};

const base::json::RecordDesc& json_record(const SchedulerImportRequest*);

} // namespace quav::app::connectors::schedulers
