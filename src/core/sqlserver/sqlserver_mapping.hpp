// A SQL Server scan's catalogue turned into the import the merge takes: the server, its
// databases, schemas, tables, views and procedures with columns, keys and usage, lineage from
// code, SQL Agent jobs, and a data-model and a lineage view per database. Pure: it sends no
// statement and reports nothing.
#pragma once

#include "core/sqlserver/sqlserver_records.hpp"
#include "core/merge/import_result.hpp"
#include "core/sqlserver/sqlserver_catalog.hpp"

namespace quav::core::sqlserver {

[[nodiscard]] merge::ImportResult map_sqlserver_catalog(const SqlServerCatalog& catalog, const ScanOptions& options);
// The same, letting go of each block of rows as soon as its stage has read it, so a large
// server's rows and the model made of them are not held whole at once. The server key, database
// names and flags, time zone, uptime and warnings stay; every block of rows is left empty.
[[nodiscard]] merge::ImportResult map_sqlserver_catalog(SqlServerCatalog&& catalog, const ScanOptions& options);

} // namespace quav::core::sqlserver
