// SQL data-definition text (CREATE TABLE and ALTER TABLE statements of any common dialect) read
// without a grammar: fixed patterns and bracket- and quote-aware splitting find tables, column
// definitions, primary keys and foreign keys; every other statement is passed over.
//
// Bodies of routines (functions, procedures, triggers, dollar-quoted texts) are blanked before
// anything is read, so a table created inside one is not taken for one of the schema. Table
// constraints are told from columns by their shape, not by their first word, so columns named
// `key`, `index` or `period` stay columns.
#pragma once

#include "core/schema/schema_records.hpp"

#include <string_view>

namespace quav::core::schema {

// CREATE TABLE up to the opening bracket of its column list; group 1 the table name. Format
// detection uses the same pattern, so what is detected as SQL is what this reader reads.
extern const std::string_view kCreateTablePattern;

[[nodiscard]] SchemaImport read_sql_ddl(std::string_view text);

} // namespace quav::core::schema
