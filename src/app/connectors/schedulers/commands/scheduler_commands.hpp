// The scheduler import (`scheduler_import`): jobs of a scheduler, orchestrator, ELT tool or
// schedule file merged as pipelines under one application, progress as "connector-progress".
#pragma once

#include "app/commands/connector_command.hpp"

#include <array>

namespace quav::app::connectors::schedulers {

// `source` (a scheduler source tagged by "tool").
[[nodiscard]] CommandResult scheduler_import(CommandCall& call);

inline constexpr std::array kSchedulerCommands{
    CommandEntry{"scheduler_import", Runs::async, scheduler_import},
};

} // namespace quav::app::connectors::schedulers
