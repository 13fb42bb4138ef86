// The SQL Server commands: list a server's databases behind "Connect", and scan the chosen ones
// into the model.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::connectors::sqlserver {

// `connection`: {"version", "databases"}.
[[nodiscard]] commands::CommandResult sql_databases(commands::CommandCall& call);
// `connection`, `options`: read, map and merge; progress on "connector-progress".
[[nodiscard]] commands::CommandResult sql_scan(commands::CommandCall& call);

inline constexpr std::array kSqlServerCommands{
    commands::CommandEntry{"sql_databases", commands::Runs::async, sql_databases},
    commands::CommandEntry{"sql_scan", commands::Runs::async, sql_scan},
};

} // namespace quav::app::connectors::sqlserver
