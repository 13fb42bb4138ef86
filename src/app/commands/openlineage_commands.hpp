// The OpenLineage import (`openlineage_import`): run events from the files the user chose,
// mapped into jobs, datasets, lineage and run health, merged as one step.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `paths`: the event files, in the order chosen.
[[nodiscard]] CommandResult openlineage_import(CommandCall& call);

inline constexpr std::array kOpenLineageCommands{
    CommandEntry{"openlineage_import", Runs::async, openlineage_import},
};

} // namespace quav::app::commands
