// The Snowflake commands: list an account's databases, scan the chosen ones, or read results the
// user pasted from Snowsight. A scan or listing that read the account remembers the connection
// for the assistant and key profiling.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::connectors::snowflake {

// `connection`: the user's databases, sorted, as a list of texts.
[[nodiscard]] commands::CommandResult snowflake_databases(commands::CommandCall& call);
// `connection`, `options`: read, map and merge; progress on "connector-progress".
[[nodiscard]] commands::CommandResult snowflake_scan(commands::CommandCall& call);
// `account`, `text`: pasted results read, mapped and merged; nothing is sent anywhere.
[[nodiscard]] commands::CommandResult snowflake_import_text(commands::CommandCall& call);

inline constexpr std::array kSnowflakeCommands{
    commands::CommandEntry{"snowflake_databases", commands::Runs::async, snowflake_databases},
    commands::CommandEntry{"snowflake_scan", commands::Runs::async, snowflake_scan},
    commands::CommandEntry{"snowflake_import_text", commands::Runs::sync, snowflake_import_text},
};

} // namespace quav::app::connectors::snowflake
