#include "app/commands/command.hpp"

namespace quav::app::commands {

void CommandCall::hand_off(std::move_only_function<CommandResult()> slow) {
    auto task = [slow = std::move(slow), later = reply_later()]() mutable { later(slow()); };
    if (off_executor) {
        off_executor(std::move(task));
        return;
    }
    task();
}

} // namespace quav::app::commands
