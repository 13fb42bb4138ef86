#include "app/commands/command.hpp"

#include <memory>

namespace quav::app::commands {

void CommandCall::hand_off(std::move_only_function<CommandResult()> slow) {
    auto result = std::make_shared<CommandResult>();
    auto work = [slow = std::move(slow), result]() mutable { *result = slow(); };
    auto answer = [later = reply_later(), result]() mutable { later(std::move(*result)); };
    if (off_executor) {
        off_executor(std::move(work), std::move(answer));
        return;
    }
    work();
    answer();
}

void CommandCall::run_aside(std::move_only_function<CommandResult()> slow) {
    auto task = [slow = std::move(slow), later = reply_later()]() mutable { later(slow()); };
    if (aside) {
        aside(std::move(task));
        return;
    }
    task();
}

} // namespace quav::app::commands
