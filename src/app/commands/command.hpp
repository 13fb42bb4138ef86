// What a command body receives and answers. A body reads its arguments, takes the state objects
// it needs one step at a time, and answers the reply's JSON text or the message text the pages
// show; the dispatcher delivers either as the call's one reply.
#pragma once

#include "app/app_handle.hpp"
#include "app/commands/arguments.hpp"
#include "app/state.hpp"

#include <expected>
#include <functional>
#include <string>

namespace quav::app::commands {

// The reply's JSON text, or the failure's message.
using CommandResult = std::expected<std::string, std::string>;

struct CommandCall {
    AppStates& states;
    AppHandle& app;
    Arguments args;
    // Runs once the reply has been handed to the door: what must follow the answer rather than
    // precede it, such as ending the program after `quit_app` has been answered.
    std::function<void()> after_reply;
};

using CommandBody = CommandResult (*)(CommandCall& call);

// The JSON text of "no value".
inline constexpr std::string_view kNullReply = "null";

} // namespace quav::app::commands
