// The Databricks commands: connect and disconnect, the profiles of the configuration file, the
// object picker's listings and search, and the sync. Each takes a copy of the connected client
// under the state's lock and lets go before its first request, so a disconnect never waits for
// a running listing and a running sync keeps its copy.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::connectors::databricks {

// {credentials} → {host, user, warehouses, catalogs}; stores the client only when every read
// came through.
[[nodiscard]] commands::CommandResult dbx_connect(commands::CommandCall& call);
[[nodiscard]] commands::CommandResult dbx_disconnect(commands::CommandCall& call);
// {config_path, profiles: [{name, host, auth}]}; never a token.
[[nodiscard]] commands::CommandResult dbx_profiles(commands::CommandCall& call);
// {catalog} / {catalog, schema} / {warehouse, text} → [{name, full_name, comment, table_type}]
[[nodiscard]] commands::CommandResult dbx_schemas(commands::CommandCall& call);
[[nodiscard]] commands::CommandResult dbx_tables(commands::CommandCall& call);
[[nodiscard]] commands::CommandResult dbx_search(commands::CommandCall& call);
// {options} → the import reply with the sync's counts and warnings.
[[nodiscard]] commands::CommandResult dbx_sync(commands::CommandCall& call);
// {options} → the import reply of the registered models, their versions, training code and
// serving endpoints; progress on "connector-progress", the counts in the first warning.
[[nodiscard]] commands::CommandResult dbx_ml_scan(commands::CommandCall& call);

inline constexpr std::array kDatabricksCommands{
    commands::CommandEntry{"dbx_connect", commands::Runs::async, dbx_connect},
    commands::CommandEntry{"dbx_disconnect", commands::Runs::sync, dbx_disconnect},
    commands::CommandEntry{"dbx_profiles", commands::Runs::sync, dbx_profiles},
    commands::CommandEntry{"dbx_schemas", commands::Runs::async, dbx_schemas},
    commands::CommandEntry{"dbx_tables", commands::Runs::async, dbx_tables},
    commands::CommandEntry{"dbx_search", commands::Runs::async, dbx_search},
    commands::CommandEntry{"dbx_sync", commands::Runs::async, dbx_sync},
    commands::CommandEntry{"dbx_ml_scan", commands::Runs::async, dbx_ml_scan},
};

} // namespace quav::app::connectors::databricks
