// The catalogue sources: `source_import` reads one source record (a catalog, a BI tool, a
// database live or pasted, a cloud inventory, a work tracker …) and merges what it read, or lays
// a work tracker's links onto the elements they name as one undoable step; `source_sql` gives the
// catalogue queries to run for a product before pasting their results.
#pragma once

#include "app/commands/import_tail.hpp"
#include "app/commands/connector_command.hpp"
#include "app/connectors/sources/source_import.hpp"

#include <array>
#include <expected>
#include <string>
#include <vector>

namespace quav::app::connectors::sources {

// `source` (tagged by "tool"): the source read and merged; progress as "connector-progress".
[[nodiscard]] CommandResult source_import(CommandCall& call);
// `product`: the text of queries and instructions.
[[nodiscard]] CommandResult source_sql(CommandCall& call);

inline constexpr std::array kSourceCommands{
    CommandEntry{"source_import", Runs::async, source_import},
    CommandEntry{"source_sql", Runs::sync, source_sql},
};

// Every element of the open model as the readers see it, in model order.
[[nodiscard]] std::vector<KnownElement> known_elements(AppStates& states);

// The links laid onto the elements they name, as one step labelled "Link work items and pages";
// ids naming no element, and links that change nothing, are skipped, and nothing at all is
// applied when none is left.
[[nodiscard]] core::model::CoreResult<commands::MergedImport> apply_element_links(AppStates& states, ElementLinks links,
                                                                                  std::vector<std::string> messages);

// The reply text of one finished source run: merged, or its links applied.
[[nodiscard]] CommandResult finish_source_outcome(AppStates& states, SourceOutcome outcome);

} // namespace quav::app::connectors::sources
