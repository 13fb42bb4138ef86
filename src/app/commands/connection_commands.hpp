// Letting go of a connection the user made during this run.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// Drops the Snowflake account and its secrets, wiped; a command that copied it first finishes
// with its copy. Null, also when nothing was connected.
[[nodiscard]] CommandResult snowflake_disconnect(CommandCall& call);

inline constexpr std::array kConnectionCommands{
    CommandEntry{"snowflake_disconnect", Runs::sync, snowflake_disconnect},
};

} // namespace quav::app::commands
