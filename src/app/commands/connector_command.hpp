// What a connector's commands (app/connectors/<x>/commands) take from the dispatcher: the call,
// its reply, the table entry and the shared import frame. Named once in the connectors'
// namespace, so every connector's commands read as the dispatcher's own groups do, without each
// repeating the declarations.
#pragma once

#include "app/commands/command.hpp"
#include "app/commands/connector_frame.hpp"

namespace quav::app::connectors {

using commands::CommandCall;
using commands::CommandEntry;
using commands::CommandResult;
using commands::emit_progress;
using commands::ImportRead;
using commands::ImportReader;
using commands::kNullReply;
using commands::progress_callback;
using commands::read_and_merge;
using commands::Runs;

} // namespace quav::app::connectors
