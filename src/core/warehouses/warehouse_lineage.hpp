// The last step of every warehouse import: the host, its databases, schemas, tables, views and
// routines with ordered columns, key marks, row counts and usage; foreign keys; the data flows
// that definitions, dependency rows and query history imply; a data-model and a lineage view.
// It reads the import and never changes it.
#pragma once

#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_result.hpp"
#include "core/warehouses/warehouse_import.hpp"

#include <set>
#include <string>
#include <string_view>

namespace quav::core::warehouses {

[[nodiscard]] merge::ImportResult build_warehouse_lineage(const WarehouseImport& import, std::string_view source);

// The data flows of definitions, dependencies and observed flows; the ids they join.
std::set<std::string> add_warehouse_lineage(const WarehouseImport& import, merge::ImportAccumulator& accumulator);

// A column of the table in the primary keys gets "pk", else one in a foreign key gets "fk"; any
// other keeps the key it was read with, so a key mark from the column listing survives.
void mark_key_columns(const WarehouseImport& import, const WarehouseName& table, std::vector<model::Column>& columns);

} // namespace quav::core::warehouses
