// The Databricks commands that need no workspace connection: the SQL a locked-down workspace runs
// in its own SQL editor, and the import of the result files it downloads, mapped and merged
// exactly as a live sync.
#pragma once

#include "app/commands/connector_command.hpp"

#include <array>
#include <string_view>

namespace quav::app::connectors::databricks {

inline constexpr std::string_view kExportedFilesDialogTitle = "Choose exported tables, columns and lineage files";
inline constexpr std::string_view kExportedFilesFilter = "Query results";

// `options` {catalogs, schemas, tables, include_entities, create_views} and `paths` (null, absent
// or empty: the user picks the files). Replies the ImportReply with "files" filled and "stats"
// null, or null when the user cancelled the dialog.
[[nodiscard]] CommandResult dbx_import_files(CommandCall& call);

// `scope` {catalogs, schemas, tables, days}. Replies the numbered SQL a locked-down workspace
// runs in its SQL editor to export the files `dbx_import_files` reads.
[[nodiscard]] CommandResult dbx_script(CommandCall& call);

inline constexpr std::array kDatabricksFileCommands{
    CommandEntry{"dbx_import_files", Runs::async, dbx_import_files},
    CommandEntry{"dbx_script", Runs::sync, dbx_script},
};

} // namespace quav::app::connectors::databricks
