// The Power BI commands: list the workspaces the signed-in identity sees, scan the chosen ones,
// or import a scanner result the user saved earlier and pasted or loaded.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::connectors::powerbi {

// `auth`: the workspaces as [{"id", "name"}], sorted by name without regard to case.
[[nodiscard]] commands::CommandResult pbi_workspaces(commands::CommandCall& call);
// `auth`, `options`: scan, map and merge; progress on "connector-progress".
[[nodiscard]] commands::CommandResult pbi_scan(commands::CommandCall& call);
// `text`: a saved scanner result read, mapped and merged; nothing is sent anywhere.
[[nodiscard]] commands::CommandResult pbi_import_text(commands::CommandCall& call);

inline constexpr std::array kPowerBiCommands{
    commands::CommandEntry{"pbi_workspaces", commands::Runs::async, pbi_workspaces},
    commands::CommandEntry{"pbi_scan", commands::Runs::async, pbi_scan},
    commands::CommandEntry{"pbi_import_text", commands::Runs::sync, pbi_import_text},
};

} // namespace quav::app::connectors::powerbi
