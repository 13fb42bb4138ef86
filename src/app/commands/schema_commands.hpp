// The schema import command: a pasted or loaded schema text read in the format given (or the one
// detected) and merged into the open document as one step. Reading runs without the document
// lock; only the merge takes it.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `text`, `format` (one of the eight wire names), `name` (the view's name; blank gives
// "Imported data model").
[[nodiscard]] CommandResult import_model_text(CommandCall& call);

inline constexpr std::array kSchemaCommands{
    CommandEntry{"import_model_text", Runs::sync, import_model_text},
};

} // namespace quav::app::commands
