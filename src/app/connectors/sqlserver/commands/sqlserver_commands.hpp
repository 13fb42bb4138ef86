// The SQL Server commands: list a server's databases behind "Connect", and scan the chosen ones
// into the model.
#pragma once

#include "app/commands/connector_command.hpp"

#include <array>

namespace quav::app::connectors::sqlserver {

// `connection`: {"version", "databases"}.
[[nodiscard]] CommandResult sql_databases(CommandCall& call);
// `connection`, `options`: read, map and merge; progress on "connector-progress".
[[nodiscard]] CommandResult sql_scan(CommandCall& call);

inline constexpr std::array kSqlServerCommands{
    CommandEntry{"sql_databases", Runs::async, sql_databases},
    CommandEntry{"sql_scan", Runs::async, sql_scan},
};

} // namespace quav::app::connectors::sqlserver
