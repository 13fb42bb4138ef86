// The command dispatcher: what both front doors hand every page call to.
//
// A call names its command exactly; the dispatcher finds it in the fixed table, reads the call's
// JSON arguments and runs the command: a synchronous one on the one executor, so synchronous
// commands never overlap and run in the order the doors handed them over; an asynchronous one
// as a task on the worker pool, started once the synchronous commands handed over before it
// have run. A synchronous body may hand its slow part off the executor (a large file's import);
// the commands behind it that change the document are then held back until that part is done,
// in their order, while those that only read it (`snapshot`, the settings, the recovery offer)
// are answered meanwhile and those that would step or replace it (undo, a new model) are told
// that an import is running. A body may also run its slow part aside on the workers (an export
// of a copy it took), and nothing waits for that. Either way the call gets
// exactly one reply, later, from the thread that ran it: the command's JSON or its message text.
// A name that is not in the table is answered "Command {name} not found". The door's calls that
// send a large text in pieces (see text_pieces.hpp) are answered at once, beside the commands.
//
// Nothing here locks a state object; the command bodies take the locks they need.
#pragma once

#include "app/app_handle.hpp"
#include "app/commands/hand_offs.hpp"
#include "app/commands/table.hpp"
#include "app/commands/text_pieces.hpp"
#include "app/state.hpp"
#include "app/task_queue.hpp"
#include "platform/bridge.hpp"

#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <string>

namespace quav::app::commands {

inline constexpr std::size_t kDefaultWorkers = 4;

class Dispatcher final : public platform::CommandHandler {
public:
    // `table` is the program's own everywhere but in tests of the frame itself.
    Dispatcher(AppStates& states, AppHandle& app, std::size_t workers = kDefaultWorkers,
               std::span<const CommandEntry> table = command_table());
    // Lets running commands finish and drops the calls still waiting, unanswered: by then the
    // door they would answer through is gone.
    ~Dispatcher() override;

    void invoke(std::string command, std::string args_json, platform::ReplyFn reply) override;
    // A large import's reply comes as its pieces, written as the door sends them.
    void invoke_in_pieces(std::string command, std::string args_json, platform::ReplyFn reply) override;
    // The window's close request, answered by the document's close handler.
    bool close_requested() override;

    // True when the name is a command: it has then been queued and will reply. False for any
    // other name, which is left unanswered for the caller to answer.
    bool dispatch_command(std::string command, std::string args_json, platform::ReplyFn& reply);

private:
    void take_call(std::string command, std::string args_json, platform::ReplyFn reply);
    // Runs the call named in `args_json` and answers a text it answers as a kept text's reference
    // (see text_pieces.hpp).
    void keep_reply(const std::string& args_json, platform::ReplyFn reply);
    void run(const CommandEntry& entry, const std::string& command, const std::string& args_json,
             const platform::ReplyFn& reply);
    // On the executor: runs the call's task now, holds it back behind a running import, or
    // answers `refuse` that an import is running, as the command's entry says.
    void in_turn(Overtakes overtakes, TaskQueue::Task task, const platform::ReplyFn& refuse);
    // On the executor: the held-back calls, in order, until one hands off an import again.
    void run_held();
    // On the hand-off thread, when the last import has finished.
    void hand_offs_idle();

    // Destroyed after the queues below: once no command is left to hand over another recovery
    // copy, the ones on their way are written before the program ends.
    struct FinishRecoveryWrites {
        FinishRecoveryWrites() = default;
        FinishRecoveryWrites(const FinishRecoveryWrites&) = delete;
        FinishRecoveryWrites& operator=(const FinishRecoveryWrites&) = delete;
        ~FinishRecoveryWrites();
    };

    AppStates& states_;
    AppHandle& app_;
    std::span<const CommandEntry> table_;
    FinishRecoveryWrites recovery_writes_;
    // Set as the dispatcher goes, before the hand-offs below stop: a last one that finishes
    // then posts nothing.
    std::mutex closing_mutex_;
    bool closing_ = false;
    // Destroyed after the queues: a command they are finishing may still be waiting for it.
    HandOffs hand_offs_;
    // The calls held back behind a running import; touched on the executor thread only.
    std::deque<TaskQueue::Task> held_;
    TextPieces text_pieces_;
    // Declared last so they stop first, while the state they reach is still whole.
    TaskQueue workers_;
    TaskQueue executor_;
};

// The failure text for a name that is not a command.
[[nodiscard]] std::string command_not_found(std::string_view command);

} // namespace quav::app::commands
