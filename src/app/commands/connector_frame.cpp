#include "app/commands/connector_frame.hpp"

#include "app/commands/import_tail.hpp"
#include "app/task_queue.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "platform/test_ca.hpp"

#include <memory>
#include <string>

namespace quav::app::commands {
namespace {

// Made on first use. Its threads mostly wait on networks and child processes, so there are more
// of them than cores; the workers stay free for the commands the pages wait on.
TaskQueue& blocking_pool() {
    static TaskQueue pool(8, "ruvek-blocking");
    return pool;
}

} // namespace

void emit_progress(AppHandle& app, std::string_view text) noexcept {
    try {
        std::string payload;
        base::json::append_string(payload, text);
        app.emit("connector-progress", std::move(payload));
    } catch (...) {
        // Progress is a courtesy: losing one text must not end the run that sent it.
    }
}

std::function<void(const std::string&)> progress_callback(AppHandle& app) {
    return [&app](const std::string& text) { emit_progress(app, text); };
}

CommandResult read_and_merge(AppStates& states, ImportReader& reader) {
    auto read = TRY_MAP(reader(), core::model::fmt_core_error);
    auto merged = TRY_MAP(merge_import_locked(states, std::move(read.import), std::move(read.warnings)),
                          core::model::fmt_core_error);
    return merged_import_reply(std::move(merged));
}

CommandResult run_connector_command(CommandCall& call, ConnectorBody body) {
    struct Run {
        ConnectorBody body;
        LaterReply reply;
        std::string command;
    };
    auto run = std::make_shared<Run>(Run{std::move(body), call.reply_later(), std::string(call.args.command())});
    // A certificate authority trusted beyond the system's roots is named in every connector's
    // status, so that it is never trusted unseen.
    if (const auto notice = platform::test_ca_notice()) emit_progress(call.app, *notice + "\u2026");
    const bool queued = blocking_pool().post([run] { run->reply(answer_or_refusal(run->command, run->body)); });
    // The pool stops only as the program ends; the call is still answered, here.
    if (!queued) run->reply(answer_or_refusal(run->command, run->body));
    return std::string(kNullReply);
}

CommandResult run_import_command(CommandCall& call, ImportReader reader) {
    return run_connector_command(call, [&states = call.states, reader = std::move(reader)]() mutable {
        return read_and_merge(states, reader);
    });
}

} // namespace quav::app::commands
