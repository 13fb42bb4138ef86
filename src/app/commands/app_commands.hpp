// Commands that touch no document: the vocabulary catalogue, the template list and ending the
// program.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// The vocabulary catalogue; the same bytes on every call.
[[nodiscard]] CommandResult catalog(CommandCall& call);

// The diagram templates' summaries, in the catalogue's sorted order. Cannot fail.
[[nodiscard]] CommandResult templates(CommandCall& call);

// `discard`: true deletes the recovery files first (and stops there, still running, when their
// folder cannot be located). Then sets the quit flag and, once null has been answered, asks the
// front door to end the program with exit code 0.
[[nodiscard]] CommandResult quit_app(CommandCall& call);

// The legal notices of this build as one JSON text (licence_texts.hpp). Cannot fail.
[[nodiscard]] CommandResult open_source_licences(CommandCall& call);

inline constexpr std::array kAppCommands{
    CommandEntry{"catalog", Runs::sync, catalog},
    CommandEntry{"quit_app", Runs::sync, quit_app},
    CommandEntry{"templates", Runs::sync, templates},
    CommandEntry{"open_source_licences", Runs::sync, open_source_licences},
};

} // namespace quav::app::commands
