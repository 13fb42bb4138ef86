#include "app/command_table/connector_commands.hpp"

#include "app/commands/table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace quav::app::connectors {
namespace {

using commands::Runs;

// The connectors' commands reach the pages only through the dispatcher's table: a room whose
// table is left out of the join, or is joined as another room's, would answer "Command {} not
// found" or run the wrong body, and the SQL Server commands have no other test that calls them
// by name.
TEST(ConnectorCommands, EachIsInTheDispatchersTableWithItsRoomsBodyAndHowItRuns) {
    struct Case {
        std::string_view name;
        Runs runs;
    };
    const Case cases[] = {
        {"api_import", Runs::async},
        {"api_probe", Runs::async},
        {"azure_subscriptions", Runs::async},
        {"azure_scan", Runs::async},
        {"dbx_connect", Runs::async},
        {"dbx_disconnect", Runs::sync},
        {"dbx_profiles", Runs::sync},
        {"dbx_schemas", Runs::async},
        {"dbx_tables", Runs::async},
        {"dbx_search", Runs::async},
        {"dbx_sync", Runs::async},
        {"dbx_ml_scan", Runs::async},
        {"dbx_import_files", Runs::async},
        {"dbx_script", Runs::sync},
        {"dbt_import", Runs::async},
        {"pbi_workspaces", Runs::async},
        {"pbi_scan", Runs::async},
        {"pbi_import_text", Runs::sync},
        {"scheduler_import", Runs::async},
        {"snowflake_databases", Runs::async},
        {"snowflake_scan", Runs::async},
        {"snowflake_import_text", Runs::sync},
        {"source_import", Runs::async},
        {"source_sql", Runs::sync},
        {"sql_databases", Runs::async},
        {"sql_scan", Runs::async},
    };
    for (const Case& c : cases) {
        const commands::CommandEntry* found = commands::find_command(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->runs, c.runs) << c.name;
        const auto* own = std::ranges::find(kConnectorCommands, c.name, &commands::CommandEntry::name);
        ASSERT_NE(own, kConnectorCommands.end()) << c.name;
        EXPECT_EQ(found->body, own->body) << c.name;
    }
}

} // namespace
} // namespace quav::app::connectors
