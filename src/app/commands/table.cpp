#include "app/commands/table.hpp"

#include "app/commands/command_groups.hpp"
#include "base/installed.hpp"

#include <algorithm>

namespace quav::app::commands {

namespace {

// Constant-initialised, so it is empty, not unmade, whenever another file's start-up reaches it.
constinit base::Installed<std::span<const CommandEntry>> installed{"the dispatcher's command table"};

} // namespace

std::span<const CommandEntry> command_table() { return installed.get(); }

void install_command_table(std::span<const CommandEntry> table) { installed.install(table); }

const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name) {
    const CommandEntry probe{name};
    auto found = std::lower_bound(table.begin(), table.end(), probe, shorter_or_before);
    if (found == table.end() || found->name != name) return nullptr;
    return &*found;
}

} // namespace quav::app::commands
