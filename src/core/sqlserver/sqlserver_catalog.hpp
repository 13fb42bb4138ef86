// Everything one SQL Server scan read, as compact rows of optional texts, and the statements
// that read a database: six labelled catalogue statements and one table-usage statement. Reading
// is kept apart from mapping so the mapping is a pure function of this record.
#pragma once

#include "core/connectors/element_builders.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::sqlserver {

using connectors::SqlRow;
using connectors::SqlRows;

struct SqlServerDatabaseRows {
    std::string name; // as the user picked or typed it
    SqlRows objects;
    SqlRows columns;
    SqlRows primary_keys;
    SqlRows foreign_keys;
    SqlRows modules;
    SqlRows dependencies;
    SqlRows usage;
    // False when the objects statement failed: the database was not read, so it must not count as
    // a root under which the merge may call everything missing stale.
    bool objects_read = true;
};

struct SqlServerCatalog {
    std::string server; // the normalised server key every id is built from
    std::vector<SqlServerDatabaseRows> databases;
    SqlRows linked_servers;
    SqlRows job_steps;
    SqlRows job_schedules;
    std::string time_zone;
    std::vector<std::string> warnings;
    std::optional<std::uint32_t> uptime_days;
};

struct LabelledStatement {
    std::string label;
    std::string sql;
};

// "[" + the name with "]" doubled + "]".
[[nodiscard]] std::string bracketed_name(std::string_view database);
// N'…' with "'" doubled.
[[nodiscard]] std::string quoted_name(std::string_view database);

// The six statements in their fixed order: objects, columns, primary keys, foreign keys,
// procedures and views, dependencies; every catalogue view prefixed by the bracketed name.
[[nodiscard]] std::vector<LabelledStatement> sqlserver_catalog_queries(std::string_view database);

// Reads and latest read, latest write per table of the database. The latest of a row's three
// read times is taken per row (OUTER APPLY) and only then aggregated: SQL Server refuses an
// aggregate over a subquery (Msg 130), which would leave every database without usage.
[[nodiscard]] std::string sqlserver_usage_query(std::string_view database);

} // namespace quav::core::sqlserver
