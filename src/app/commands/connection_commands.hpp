// Letting go of a connection the user made during this run.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// Drops the Snowflake account and its secrets, wiped; a command that copied it first finishes
// with its copy. Null, also when nothing was connected.
[[nodiscard]] CommandResult snowflake_disconnect(CommandCall& call);

// Empties the Microsoft sign-ins' token cache, refresh tokens included, wiped: the next request
// signs in again (and a person signs in again). Null.
[[nodiscard]] CommandResult entra_forget(CommandCall& call);

inline constexpr std::array kConnectionCommands{
    CommandEntry{"snowflake_disconnect", Runs::sync, snowflake_disconnect},
    CommandEntry{"entra_forget", Runs::sync, entra_forget},
};

} // namespace quav::app::commands
