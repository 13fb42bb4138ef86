// The user's decisions on proposals (the assistant's and those of outside AI applications) and
// the MCP endpoint's switch.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `id`: applies the pending proposal to the open model as one undoable step and answers
// {snapshot, views}; the model is as before when any change fails.
[[nodiscard]] CommandResult assistant_accept(CommandCall& call);
// `id`: a pending proposal becomes rejected; anything else changes nothing. Null.
[[nodiscard]] CommandResult assistant_reject(CommandCall& call);
// Forgets the conversation, its notes and every proposal. Null.
[[nodiscard]] CommandResult assistant_reset(CommandCall& call);
// The proposals still waiting for the user, oldest first: [{id, summary, preview, source}],
// source "mcp" or "assistant", each preview as it was when the proposal was made. A page that
// was not open when a proposal arrived learns of it here.
[[nodiscard]] CommandResult assistant_pending(CommandCall& call);

// `port` (0 to 65535, absent or null: 39217; 0: the system picks): the endpoint's status.
[[nodiscard]] CommandResult mcp_start(CommandCall& call);
[[nodiscard]] CommandResult mcp_stop(CommandCall& call);
[[nodiscard]] CommandResult mcp_status(CommandCall& call);

inline constexpr std::array kAssistantCommands{
    CommandEntry{"assistant_accept", Runs::sync, assistant_accept},
    CommandEntry{"assistant_reject", Runs::sync, assistant_reject},
    CommandEntry{"assistant_reset", Runs::sync, assistant_reset},
    CommandEntry{"assistant_pending", Runs::sync, assistant_pending},
    CommandEntry{"mcp_start", Runs::sync, mcp_start},
    CommandEntry{"mcp_stop", Runs::sync, mcp_stop},
    CommandEntry{"mcp_status", Runs::sync, mcp_status},
};

} // namespace quav::app::commands
