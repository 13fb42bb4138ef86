// The catalogue sources: `source_import` reads one source record (a live PostgreSQL or Redshift
// database, or pasted warehouse results) and merges it; `source_sql` gives the catalogue
// queries to run for a product before pasting their results.
#pragma once

#include "app/commands/command.hpp"
#include "app/commands/connector_frame.hpp"
#include "core/connectors/source.hpp"

#include <array>
#include <expected>
#include <functional>
#include <string>

namespace quav::app::commands {

// `source` (tagged by "tool"): the source read and merged; progress as "connector-progress".
[[nodiscard]] CommandResult source_import(CommandCall& call);
// `product`: the text of queries and instructions.
[[nodiscard]] CommandResult source_sql(CommandCall& call);

inline constexpr std::array kSourceCommands{
    CommandEntry{"source_import", Runs::async, source_import},
    CommandEntry{"source_sql", Runs::sync, source_sql},
};

// One source read, before the merge; a message for a source this build cannot read yet.
[[nodiscard]] std::expected<ImportRead, std::string>
import_source(const core::sources::Source& source, const std::function<void(const std::string&)>& progress);

} // namespace quav::app::commands
