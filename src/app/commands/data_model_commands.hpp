// Commands of data modelling that read the model and change nothing: the DDL script of some
// tables, and the catalogue of naming presets, dialects and logical types.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `elements` (ids), `view` (optional id) and `dialect` (text): the DDL script of the given
// elements, else of the view's elements, else of the whole model. Fails with the dialect's
// error, "view '{id}' not found", or "no tables or entities with columns to generate DDL for".
[[nodiscard]] CommandResult export_ddl(CommandCall& call);

// The naming presets, dialects and logical types; the same text for every model. Never fails.
[[nodiscard]] CommandResult data_modelling(CommandCall& call);

inline constexpr std::array kDataModelCommands{
    CommandEntry{"export_ddl", Runs::sync, export_ddl},
    CommandEntry{"data_modelling", Runs::sync, data_modelling},
};

} // namespace quav::app::commands
