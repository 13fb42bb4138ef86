// What a command body receives and answers. A body reads its arguments, takes the state objects
// it needs one step at a time, and answers the reply's JSON text or the message text the pages
// show; the dispatcher delivers either as the call's one reply.
//
// Each group of commands (`*_commands.hpp`) lists its own commands in a table of CommandEntry
// beside their declarations; the dispatcher's table joins the groups' tables when the program
// is compiled (table.hpp).
#pragma once

#include "app/app_handle.hpp"
#include "app/commands/arguments.hpp"
#include "app/state.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace quav::app::commands {

// The reply's JSON text, or the failure's message.
using CommandResult = std::expected<std::string, std::string>;

// Gives a call its one reply, from any thread.
using LaterReply = std::move_only_function<void(CommandResult)>;

struct CommandCall {
    AppStates& states;
    AppHandle& app;
    Arguments args;
    // Runs once the reply has been handed to the door: what must follow the answer rather than
    // precede it, such as ending the program after `quit_app` has been answered. Not run for a
    // reply given later.
    std::function<void()> after_reply;
    // The reply, for a body that hands its slow part to another thread so that the calls behind
    // it need not wait for it: the body takes it with `reply_later()` and calls it exactly once,
    // when that part is done. What the body itself returns is then not sent.
    LaterReply reply = nullptr;
    bool replies_later = false;

    // The call's arguments as the command's request record R (arguments.hpp).
    template <base::json::Record R>
    [[nodiscard]] ArgResult<R> request() const {
        return args.request<R>();
    }

    [[nodiscard]] LaterReply reply_later() {
        replies_later = true;
        return std::move(reply);
    }
};

using CommandBody = CommandResult (*)(CommandCall& call);

enum class Runs : unsigned char {
    sync,  // one at a time, in the order the pages sent them, on the one executor
    async, // as a task on the worker pool; may overlap anything
};

struct CommandEntry {
    std::string_view name;
    Runs runs = Runs::sync;
    CommandBody body = nullptr;
};

// The JSON text of "no value".
inline constexpr std::string_view kNullReply = "null";

} // namespace quav::app::commands
