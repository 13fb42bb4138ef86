#include "app/commands/table.hpp"

#include "app/commands/command_groups.hpp"

#include <algorithm>

namespace quav::app::commands {

const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name) {
    const CommandEntry probe{name};
    auto found = std::lower_bound(table.begin(), table.end(), probe, shorter_or_before);
    if (found == table.end() || found->name != name) return nullptr;
    return &*found;
}

} // namespace quav::app::commands
