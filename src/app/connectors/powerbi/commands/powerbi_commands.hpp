// The Power BI commands: list the workspaces the signed-in identity sees, scan the chosen ones,
// or import a scanner result the user saved earlier and pasted or loaded.
#pragma once

#include "app/commands/connector_command.hpp"

#include <array>

namespace quav::app::connectors::powerbi {

// `auth`: the workspaces as [{"id", "name"}], sorted by name without regard to case.
[[nodiscard]] CommandResult pbi_workspaces(CommandCall& call);
// `auth`, `options`: scan, map and merge; progress on "connector-progress".
[[nodiscard]] CommandResult pbi_scan(CommandCall& call);
// `text`: a saved scanner result read, mapped and merged; nothing is sent anywhere.
[[nodiscard]] CommandResult pbi_import_text(CommandCall& call);

inline constexpr std::array kPowerBiCommands{
    CommandEntry{"pbi_workspaces", Runs::async, pbi_workspaces},
    CommandEntry{"pbi_scan", Runs::async, pbi_scan},
    CommandEntry{"pbi_import_text", Runs::sync, pbi_import_text},
};

} // namespace quav::app::connectors::powerbi
