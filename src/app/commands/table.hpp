// The fixed table of commands the pages can call: each name with how it runs and its body. A
// command whose subsystem has not been built is not in the table, so its name answers
// "Command {} not found" like any unknown name, never with a made-up reply.
//
// The table is the groups' own tables (kDraftCommands in draft_commands.hpp and so on, the
// connectors' as one group from app/command_table/connector_commands.hpp) joined and put in
// lookup order by the compiler: a new command is added to its group's table alone, and a name
// that two groups both list stops the build. The join is made in app/command_table, above every
// group's room, so the connectors' rooms can use the dispatcher without a cycle; it installs the
// table here when the program starts (see base/installed.hpp).
#pragma once

#include "app/commands/command.hpp"

#include <span>
#include <string_view>

namespace quav::app::commands {

// Every entry, ordered by name length, then by name. A read before app/command_table installed
// the table stops the program.
[[nodiscard]] std::span<const CommandEntry> command_table();

// For app/command_table's start-up alone.
void install_command_table(std::span<const CommandEntry> table);

// The entry whose name is exactly `name` (byte for byte, case-sensitive), or null. Compares only
// against the names of the same length and allocates nothing. `table` must be in the order of
// command_table(): by length, then by name.
[[nodiscard]] const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name);
[[nodiscard]] inline const CommandEntry* find_command(std::string_view name) {
    return find_command(command_table(), name);
}

} // namespace quav::app::commands
