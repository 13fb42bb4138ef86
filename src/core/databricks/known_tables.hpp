// What the model already holds of Unity Catalog: each synced table's lower-cased full name with
// the last-altered text it was synced at, so a re-sync reads columns only of tables that changed.
#pragma once

#include "base/json/record.hpp"
#include "core/connectors/query_rows.hpp"
#include "core/databricks/options.hpp"
#include "core/model/model.hpp"

#include <string>
#include <vector>

namespace quav::core::databricks {

// Tables with at least one column and both "uc.full_name" and "uc.last_altered"; a table that
// lost its columns is left out, so its columns are read again.
[[nodiscard]] KnownUcTables known_uc_tables(const model::Model& model);

// The lower-cased full names of the listed tables whose columns a sync reads: all of them with
// `all_columns`, else those the model does not know at the listed last-altered text (a row
// without one is always read). Row order.
[[nodiscard]] std::vector<std::string> tables_needing_columns(const connectors::Rows& table_rows,
                                                              const SyncOptions& options);

} // namespace quav::core::databricks
