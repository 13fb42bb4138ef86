// The Databricks commands that need no workspace connection: the import of result files the user
// exported from a locked-down workspace's SQL editor, mapped and merged exactly as a live sync.
#pragma once

#include "app/commands/command.hpp"

#include <array>
#include <string_view>

namespace quav::app::commands {

inline constexpr std::string_view kExportedFilesDialogTitle = "Choose exported tables, columns and lineage files";
inline constexpr std::string_view kExportedFilesFilter = "Query results";

// `options` {catalogs, schemas, tables, include_entities, create_views} and `paths` (null, absent
// or empty: the user picks the files). Replies the ImportReply with "files" filled and "stats"
// null, or null when the user cancelled the dialog.
[[nodiscard]] CommandResult dbx_import_files(CommandCall& call);

inline constexpr std::array kDatabricksFileCommands{
    CommandEntry{"dbx_import_files", Runs::async, dbx_import_files},
};

} // namespace quav::app::commands
