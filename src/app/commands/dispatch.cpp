#include "app/commands/dispatch.hpp"

#include "app/commands/close_request.hpp"
#include "app/recovery_files.hpp"
#include "base/json/full_value.hpp"

#include "base/json/parse.hpp"

#include <fmt/format.h>

#include <exception>
#include <memory>

namespace quav::app::commands {

namespace {

void answer(const platform::ReplyFn& reply, CommandResult result) {
    if (result) {
        reply(platform::CommandReply{true, std::move(result->text), std::move(result->pieces)});
    } else {
        reply(platform::CommandReply{false, std::move(result).error()});
    }
}

// The doors send "{}" for a call without arguments; an empty text is taken the same way.
base::json::Result<base::json::Value> parse_payload(const std::string& args_json) {
    if (args_json.find_first_not_of(" \t\r\n") == std::string::npos) return base::json::Value::object();
    return base::json::parse(args_json);
}

} // namespace

std::string command_not_found(std::string_view command) { return fmt::format("Command {} not found", command); }

Dispatcher::Dispatcher(AppStates& states, AppHandle& app, std::size_t workers, std::span<const CommandEntry> table)
    : states_(states), app_(app), table_(table), hand_offs_([this] { hand_offs_idle(); }),
      workers_(workers, "ruvek-worker"), executor_(1, "ruvek-commands") {}

Dispatcher::~Dispatcher() {
    // A hand-off that finishes while the queues stop must not post to an executor that is gone.
    const std::lock_guard lock(closing_mutex_);
    closing_ = true;
}

Dispatcher::FinishRecoveryWrites::~FinishRecoveryWrites() { wait_for_recovery_writes(); }

bool Dispatcher::close_requested() { return on_close_requested(states_, app_) == CloseDecision::close; }

void Dispatcher::invoke(std::string command, std::string args_json, platform::ReplyFn reply) {
    take_call(std::move(command), std::move(args_json), [reply = std::move(reply)](platform::CommandReply answered) {
        platform::join_pieces(answered);
        reply(std::move(answered));
    });
}

void Dispatcher::invoke_in_pieces(std::string command, std::string args_json, platform::ReplyFn reply) {
    take_call(std::move(command), std::move(args_json), std::move(reply));
}

void Dispatcher::take_call(std::string command, std::string args_json, platform::ReplyFn reply) {
    // A piece only joins the others: it waits behind no command, so the page's next piece goes
    // out as soon as this one is kept.
    if (TextPieces::handles(command)) {
        answer(reply, text_pieces_.answer(command, args_json));
        return;
    }
    if (command == TextPieces::kKeep) {
        keep_reply(args_json, std::move(reply));
        return;
    }
    if (find_command(table_, command) == nullptr) {
        reply(platform::CommandReply{false, command_not_found(command)});
        return;
    }
    dispatch_command(std::move(command), std::move(args_json), reply);
}

void Dispatcher::keep_reply(const std::string& args_json, platform::ReplyFn reply) {
    auto args = base::json::parse(args_json);
    const auto* command = args && args->is_object() && args->contains("command") ? &(*args)["command"] : nullptr;
    if (command == nullptr || !command->is_string() || !args->contains("args") || !(*args)["args"].is_object()) {
        reply(platform::CommandReply{false, "a call whose answer is kept names its command and its arguments"});
        return;
    }
    const std::string name = command->get<std::string>();
    platform::ReplyFn kept = [this, reply = std::move(reply)](platform::CommandReply answered) {
        if (!answered.ok) return reply(std::move(answered));
        platform::join_pieces(answered);
        answer(reply, text_pieces_.keep(answered.body));
    };
    if (!dispatch_command(name, (*args)["args"].dump(), kept))
        kept(platform::CommandReply{false, command_not_found(name)});
}

bool Dispatcher::dispatch_command(std::string command, std::string args_json, platform::ReplyFn& reply) {
    const CommandEntry* entry = find_command(table_, command);
    if (entry == nullptr) return false;
    // Kept apart from the task for a command that is refused while an import runs.
    platform::ReplyFn refuse = entry->overtakes == Overtakes::refused_meanwhile ? reply : platform::ReplyFn();
    TaskQueue::Task task = [this, entry, command = std::move(command), args_json = std::move(args_json),
                            reply = std::move(reply)] { run(*entry, command, args_json, reply); };
    if (entry->runs == Runs::sync) {
        executor_.post([this, overtakes = entry->overtakes, refuse = std::move(refuse),
                        task = std::move(task)]() mutable { in_turn(overtakes, std::move(task), refuse); });
        return true;
    }
    // An asynchronous command is handed to the workers by the executor, so it starts only after
    // every synchronous command sent before it has run (a slow part it handed off included): a
    // save sent right behind an edit (the page commits the field being typed in, then saves)
    // would otherwise write the model without the edit. The executor only passes it on; the
    // command itself never holds it.
    TaskQueue::Task hand_over = [this, task = std::move(task)]() mutable { workers_.post(std::move(task)); };
    executor_.post([this, overtakes = entry->overtakes, refuse = std::move(refuse),
                    hand_over = std::move(hand_over)]() mutable { in_turn(overtakes, std::move(hand_over), refuse); });
    return true;
}

void Dispatcher::in_turn(Overtakes overtakes, TaskQueue::Task task, const platform::ReplyFn& refuse) {
    if (overtakes == Overtakes::hand_offs) return task();
    const bool importing = hand_offs_.running();
    if (importing && overtakes == Overtakes::refused_meanwhile && refuse) {
        refuse(platform::CommandReply{false, std::string(kImportRunning)});
        return;
    }
    // Held back behind the import, and behind what is held back already, so that the order of
    // changes stays the order the page sent them in; the executor itself goes on to the next
    // call, which `snapshot` may be.
    if (importing || !held_.empty()) {
        held_.push_back(std::move(task));
        return;
    }
    task();
}

void Dispatcher::run_held() {
    // A held command may hand off another import: the rest wait for that one in turn.
    while (!held_.empty() && !hand_offs_.running()) {
        TaskQueue::Task task = std::move(held_.front());
        held_.pop_front();
        task();
    }
}

void Dispatcher::hand_offs_idle() {
    const std::lock_guard lock(closing_mutex_);
    if (!closing_) executor_.post([this] { run_held(); });
}

void Dispatcher::run(const CommandEntry& entry, const std::string& command, const std::string& args_json,
                     const platform::ReplyFn& reply) {
    std::function<void()> after_reply;
    CommandResult result;
    auto payload = parse_payload(args_json);
    // A text sent ahead in pieces stands in the arguments as a reference until here, so a
    // command reads it as if it had come in the call.
    std::expected<void, std::string> joined;
    if (payload) joined = text_pieces_.join_into(*payload);
    if (!payload) {
        result = std::unexpected(fmt::format("invalid args for command `{}`: the arguments are not JSON: {}", command,
                                             payload.error().text()));
    } else if (!joined) {
        result = std::unexpected(std::move(joined).error());
    } else {
        LaterReply later = [reply](CommandResult given) { answer(reply, std::move(given)); };
        CommandCall call{states_, app_, Arguments(command, *payload), {}, std::move(later)};
        call.off_executor = [this](TaskQueue::Task slow, TaskQueue::Task then) {
            hand_offs_.start(std::move(slow), std::move(then));
        };
        call.aside = [this](TaskQueue::Task slow) {
            // Refused only while the program ends: the call is still answered, here.
            auto shared = std::make_shared<TaskQueue::Task>(std::move(slow));
            if (!workers_.post([shared] { (*shared)(); })) (*shared)();
        };
        // A body that throws must still answer once; whatever it held under a lock stays as it
        // was left, which the lock discipline allows for.
        std::move_only_function<CommandResult()> body = [&entry, &call] { return entry.body(call); };
        result = answer_or_refusal(command, body);
        // Once a body has taken its reply, the reply is the body's to give, thrown or not.
        if (call.replies_later) return;
        after_reply = std::move(call.after_reply);
    }
    answer(reply, std::move(result));
    if (after_reply) after_reply();
}

} // namespace quav::app::commands
