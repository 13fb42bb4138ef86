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
#include "base/json/writer.hpp"
#include "platform/bridge.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace quav::app::commands {

// A reply's JSON text, or the writer of a text as large as the document (an import's, with the
// snapshot), which the door runs as it sends, a piece at a time: written whole first, the text
// stood beside the model it was written from, the largest thing in the program's memory.
struct ReplyBody {
    ReplyBody() = default;
    ReplyBody(std::string json) : text(std::move(json)) {}
    ReplyBody(const char* json) : text(json) {}
    explicit ReplyBody(platform::ReplyPieces written) : pieces(std::move(written)) {}

    // The whole text, the pieces joined into it first, for a reader that takes one text.
    [[nodiscard]] const std::string& joined();

    std::string text;
    platform::ReplyPieces pieces = nullptr;
};

// The reply's JSON, or the failure's message.
using CommandResult = std::expected<ReplyBody, std::string>;

// A reply that `write` writes once, when the door sends it, into a writer that hands each
// stretch on as it fills. What `write` captures lives until then.
[[nodiscard]] ReplyBody written_as_sent(std::move_only_function<void(base::json::Writer&)> write);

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
    // Runs the first task off the executor while the synchronous commands behind this one wait
    // for it, all but those that may overtake it (`Overtakes`), then the second (the reply) once
    // they no longer wait. Set by the dispatcher.
    std::move_only_function<void(std::move_only_function<void()>, std::move_only_function<void()>)> off_executor =
        nullptr;

    // The call's arguments as the command's request record R (arguments.hpp).
    template <base::json::Record R>
    [[nodiscard]] std::expected<R, std::string> request() const {
        return args.request<R>();
    }

    [[nodiscard]] LaterReply reply_later() {
        replies_later = true;
        return std::move(reply);
    }

    // For a synchronous body whose slow part (reading and merging a large file) would hold the
    // executor: `slow` runs on a thread of its own and gives the later reply, while `snapshot`
    // (and whatever else may overtake) is answered meanwhile. Every other command sent after
    // this one still waits for it, so the order of changes stays the order the page sent.
    void hand_off(std::move_only_function<CommandResult()> slow);

    // For a synchronous body that has read what it needs of the document and only works on
    // that copy (an export of a deep model): `slow` runs on the worker pool and gives the later
    // reply, and the commands behind this one do not wait for it, as it changes nothing.
    void run_aside(std::move_only_function<CommandResult()> slow);
    // Runs a task on the worker pool. Set by the dispatcher.
    std::move_only_function<void(std::move_only_function<void()>)> aside = nullptr;
};

using CommandBody = CommandResult (*)(CommandCall& call);

// What `body` answers, or for a body that throws the refusal "command {command} failed: {what}":
// every thread that runs a command's part (the executor, the workers, the hand-off thread, the
// connectors' pool) answers through here, as an exception leaving a pool's thread ends the
// program with the unsaved work in it.
[[nodiscard]] CommandResult answer_or_refusal(std::string_view command,
                                              std::move_only_function<CommandResult()>& body);

enum class Runs : unsigned char {
    sync,  // one at a time, in the order the pages sent them, on the one executor
    async, // as a task on the worker pool; may overlap anything
};

// What a command does while the slow part an earlier synchronous command handed off
// (`CommandCall::hand_off`, an import) is running. A command that waits is held back without
// holding up the ones that may pass, so a queued edit never keeps `snapshot` from answering.
enum class Overtakes : unsigned char {
    // Waits, and runs once the import is in, in the order the page sent it.
    no,
    // Runs meanwhile: it reads the document under its lock (the model before the import or
    // after it, never half-way) or nothing of it, and changes nothing the import lands in.
    hand_offs,
    // Is answered at once that an import is running: it would replace or step the document
    // under the import (undo, a new model), and waiting for an import of minutes is no answer.
    refused_meanwhile,
};

// The answer of a command that may not run while an import is running.
inline constexpr std::string_view kImportRunning = "an import is running: try again when it has finished";

struct CommandEntry {
    std::string_view name;
    Runs runs = Runs::sync;
    CommandBody body = nullptr;
    Overtakes overtakes = Overtakes::no;
};

// The JSON text of "no value".
inline constexpr std::string_view kNullReply = "null";

} // namespace quav::app::commands
