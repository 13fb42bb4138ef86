// The Snowflake commands: list an account's databases, scan the chosen ones, or read results the
// user pasted from Snowsight. A scan or listing that read the account remembers the connection
// for the assistant and key profiling.
#pragma once

#include "app/commands/connector_command.hpp"

#include <array>

namespace quav::app::connectors::snowflake {

// `connection`: the user's databases, sorted, as a list of texts.
[[nodiscard]] CommandResult snowflake_databases(CommandCall& call);
// `connection`, `options`: read, map and merge; progress on "connector-progress".
[[nodiscard]] CommandResult snowflake_scan(CommandCall& call);
// `account`, `text`: pasted results read, mapped and merged; nothing is sent anywhere.
[[nodiscard]] CommandResult snowflake_import_text(CommandCall& call);

inline constexpr std::array kSnowflakeCommands{
    CommandEntry{"snowflake_databases", Runs::async, snowflake_databases},
    CommandEntry{"snowflake_scan", Runs::async, snowflake_scan},
    CommandEntry{"snowflake_import_text", Runs::sync, snowflake_import_text},
};

} // namespace quav::app::connectors::snowflake
