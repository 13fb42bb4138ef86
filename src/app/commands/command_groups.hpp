// Command groups joined into one table by the compiler. A group is a room's own fixed table
// (kDraftCommands in draft_commands.hpp, a connector's in its room under app/connectors); the
// program's table (app/command_table) and the connectors' list are each such a join, so no one
// keeps a list of every command by hand.
#pragma once

#include "app/commands/command.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace quav::app::commands {

// The order the table is kept in and searched by: by name length, then by name.
constexpr bool shorter_or_before(const CommandEntry& a, const CommandEntry& b) {
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// The groups' entries one after another, in the order given.
template <std::size_t... Sizes>
constexpr auto join_command_groups(const std::array<CommandEntry, Sizes>&... groups) {
    std::array<CommandEntry, (Sizes + ...)> all{};
    auto next = all.begin();
    ((next = std::ranges::copy(groups, next).out), ...);
    return all;
}

} // namespace quav::app::commands
