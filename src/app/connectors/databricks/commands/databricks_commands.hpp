// The Databricks commands: connect and disconnect, the profiles of the configuration file, the
// object picker's listings and search, and the sync. Each takes a copy of the connected client
// under the state's lock and lets go before its first request, so a disconnect never waits for
// a running listing and a running sync keeps its copy.
#pragma once

#include "app/commands/connector_command.hpp"

#include <array>

namespace quav::app::connectors::databricks {

// {credentials} → {host, user, warehouses, catalogs}; stores the client only when every read
// came through.
[[nodiscard]] CommandResult dbx_connect(CommandCall& call);
[[nodiscard]] CommandResult dbx_disconnect(CommandCall& call);
// {config_path, profiles: [{name, host, auth}]}; never a token.
[[nodiscard]] CommandResult dbx_profiles(CommandCall& call);
// {catalog} / {catalog, schema} / {warehouse, text} → [{name, full_name, comment, table_type}]
[[nodiscard]] CommandResult dbx_schemas(CommandCall& call);
[[nodiscard]] CommandResult dbx_tables(CommandCall& call);
[[nodiscard]] CommandResult dbx_search(CommandCall& call);
// {options} → the import reply with the sync's counts and warnings.
[[nodiscard]] CommandResult dbx_sync(CommandCall& call);
// {options} → the import reply of the registered models, their versions, training code and
// serving endpoints; progress on "connector-progress", the counts in the first warning.
[[nodiscard]] CommandResult dbx_ml_scan(CommandCall& call);

inline constexpr std::array kDatabricksCommands{
    CommandEntry{"dbx_connect", Runs::async, dbx_connect},  CommandEntry{"dbx_disconnect", Runs::sync, dbx_disconnect},
    CommandEntry{"dbx_profiles", Runs::sync, dbx_profiles}, CommandEntry{"dbx_schemas", Runs::async, dbx_schemas},
    CommandEntry{"dbx_tables", Runs::async, dbx_tables},    CommandEntry{"dbx_search", Runs::async, dbx_search},
    CommandEntry{"dbx_sync", Runs::async, dbx_sync},        CommandEntry{"dbx_ml_scan", Runs::async, dbx_ml_scan},
};

} // namespace quav::app::connectors::databricks
