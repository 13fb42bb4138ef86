#include "app/commands/connection_commands.hpp"

namespace quav::app::commands {

CommandResult snowflake_disconnect(CommandCall& call) {
    core::connectors::snowflake_disconnect(call.states.snowflake);
    return std::string(kNullReply);
}

} // namespace quav::app::commands
