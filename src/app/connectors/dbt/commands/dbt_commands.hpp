// The dbt import (`dbt_import`): a project's compiled artifacts, and with a dbt Cloud account
// and token the account's jobs, merged as one step; progress as "connector-progress".
#pragma once

#include "app/commands/connector_command.hpp"

#include <array>

namespace quav::app::connectors::dbt {

// `options` {path, host} and `cloud` {account, token, host} or null.
[[nodiscard]] CommandResult dbt_import(CommandCall& call);

inline constexpr std::array kDbtCommands{
    CommandEntry{"dbt_import", Runs::async, dbt_import},
};

} // namespace quav::app::connectors::dbt
