/*
 * Both commands clear state kept elsewhere: Snowflake's connection is reached through the call's
 * states, the Entra token cache without the call, and each replies null.
 */
#include "app/commands/connection_commands.hpp"

#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/snowflake/snowflake_state.hpp"

namespace quav::app::commands {

CommandResult snowflake_disconnect(CommandCall& call) {
    core::snowflake::snowflake_disconnect(connectors::snowflake::snowflake_state(call.states));
    return std::string(kNullReply);
}

CommandResult entra_forget(CommandCall&) {
    connectors::clear_entra_token_cache();
    return std::string(kNullReply);
}

} // namespace quav::app::commands
