/*
 * Drives the disconnect command through a real dispatcher over a two-table model and checks both
 * the reply and the stored connection.
 */
#include "app/commands/connection_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "app/connectors/snowflake/snowflake_state.hpp"

#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

TEST(ConnectionCommands, SnowflakeDisconnectRepliesNullAndLeavesNone) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 1);
    auto read = base::json::from_value<core::snowflake::Connection>(
        *base::json::parse(R"({"account":"acme","token":"tok-9f"})"));
    // Stops the test if the JSON does not read as a connection, since the next line dereferences
    // the result.
    ASSERT_TRUE(read.has_value());
    core::snowflake::store_snowflake_connection(connectors::snowflake::snowflake_state(states), *read);
    // Taken before the command runs, so the last checks can show that this copy keeps its token
    // once the stored connection is gone.
    const auto running = core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(states));

    const auto reply = testing::call(dispatcher, "snowflake_disconnect");
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.body, "null");
    EXPECT_FALSE(
        core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(states)).has_value());
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(running->token.reveal(), "tok-9f"); // a copy taken before finishes with it
    // Nothing connected: still null, nothing changes.
    EXPECT_EQ(testing::call(dispatcher, "snowflake_disconnect").body, "null");
}

} // namespace
} // namespace quav::app::commands
