#include "app/commands/command.hpp"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <string>

namespace quav::app::commands {

CommandResult answer_or_refusal(std::string_view command, std::move_only_function<CommandResult()>& body) {
    try {
        return body();
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("command {} failed: {}", command, error.what()));
    } catch (...) {
        return std::unexpected(fmt::format("command {} failed", command));
    }
}

void CommandCall::hand_off(std::move_only_function<CommandResult()> slow) {
    auto result = std::make_shared<CommandResult>();
    auto work = [slow = std::move(slow), result, command = std::string(args.command())]() mutable {
        *result = answer_or_refusal(command, slow);
    };
    auto answer = [later = reply_later(), result]() mutable { later(std::move(*result)); };
    if (off_executor) {
        off_executor(std::move(work), std::move(answer));
        return;
    }
    work();
    answer();
}

void CommandCall::run_aside(std::move_only_function<CommandResult()> slow) {
    auto task = [slow = std::move(slow), later = reply_later(), command = std::string(args.command())]() mutable {
        later(answer_or_refusal(command, slow));
    };
    if (aside) {
        aside(std::move(task));
        return;
    }
    task();
}

} // namespace quav::app::commands
