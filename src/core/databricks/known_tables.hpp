// What the model already holds of Unity Catalog: each synced table's lower-cased full name with
// the last-altered text it was synced at, so a re-sync reads columns only of tables that changed.
#pragma once

#include "base/json/record.hpp"
#include "core/model/model.hpp"

namespace quav::core::databricks {

// Tables with at least one column and both "uc.full_name" and "uc.last_altered"; a table that
// lost its columns is left out, so its columns are read again.
[[nodiscard]] base::json::TextMap known_uc_tables(const model::Model& model);

} // namespace quav::core::databricks
