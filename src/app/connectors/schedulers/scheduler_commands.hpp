// The scheduler import (`scheduler_import`): jobs of a scheduler, orchestrator, ELT tool or
// schedule file merged as pipelines under one application, progress as "connector-progress".
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::connectors::schedulers {

// `source` (a scheduler source tagged by "tool").
[[nodiscard]] commands::CommandResult scheduler_import(commands::CommandCall& call);

inline constexpr std::array kSchedulerCommands{
    commands::CommandEntry{"scheduler_import", commands::Runs::async, scheduler_import},
};

} // namespace quav::app::connectors::schedulers
