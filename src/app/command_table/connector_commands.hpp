// Every connector's command table, joined for the dispatcher. A connector keeps its request
// records in its room (app/connectors/<x>/<x>_records.hpp) and its commands in the room's
// commands folder (app/connectors/<x>/commands/<x>_commands.hpp); its table joins here, and the
// program's table takes this list as one group, so a new connector adds its line here and
// touches nothing of the dispatcher.
//
// Each command reads its arguments as its record before it does anything else: a refusal ends
// it with "invalid args `{key}` for command `{command}`: {reason}" and no request leaves the
// program. A record that carries a secret describes a wrong value by its kind alone, the whole
// argument included.
#pragma once

#include "app/commands/command_groups.hpp"
#include "app/connectors/api/commands/api_commands.hpp"
#include "app/connectors/azure/commands/azure_commands.hpp"
#include "app/connectors/databricks/commands/databricks_commands.hpp"
#include "app/connectors/databricks/commands/databricks_file_commands.hpp"
#include "app/connectors/dbt/commands/dbt_commands.hpp"
#include "app/connectors/powerbi/commands/powerbi_commands.hpp"
#include "app/connectors/schedulers/commands/scheduler_commands.hpp"
#include "app/connectors/snowflake/commands/snowflake_commands.hpp"
#include "app/connectors/sources/commands/source_commands.hpp"
#include "app/connectors/sqlserver/commands/sqlserver_commands.hpp"

namespace quav::app::connectors {

inline constexpr auto kConnectorCommands = commands::join_command_groups(
    api::kApiCommands, azure::kAzureCommands, databricks::kDatabricksCommands, databricks::kDatabricksFileCommands,
    dbt::kDbtCommands, powerbi::kPowerBiCommands, schedulers::kSchedulerCommands, snowflake::kSnowflakeCommands,
    sources::kSourceCommands, sqlserver::kSqlServerCommands);

} // namespace quav::app::connectors
