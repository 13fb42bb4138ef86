// What a database holds for a column or a table beside its name and type, kept where the import
// found it so that the DDL can write it back: the column's `details` for what concerns one column,
// the table's properties for constraints over several. Documents store these keys, so each is
// part of the file format.
#pragma once

#include "core/model/column.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::model {

// Column details.
inline constexpr std::string_view kDetailKeyPosition = "key_position"; // "1", "2", …: the key's own order
inline constexpr std::string_view kDetailUnique = "unique";             // "yes": a one-column UNIQUE
inline constexpr std::string_view kDetailCheck = "check";               // CHECK (…) lines on this column alone
inline constexpr std::string_view kDetailDefault = "default";           // the default expression
inline constexpr std::string_view kDetailIdentity = "identity";         // "always" or "by default"
// An identity's own start and step where either is not 1: "START WITH 100 INCREMENT BY 5".
inline constexpr std::string_view kDetailIdentityOptions = "identity_options";
inline constexpr std::string_view kDetailGenerated = "generated";       // a computed column's expression
// The type a SQL Server alias type stands for (sp_addtype id, 'varchar(11)'; CREATE TYPE … FROM),
// for the dialects that have no types of a script's own.
inline constexpr std::string_view kDetailBaseType = "base_type";
// MySQL's ON UPDATE expression ("current_timestamp()"), and a column's own character set and
// collation where they are not its table's.
inline constexpr std::string_view kDetailOnUpdate = "on_update";
inline constexpr std::string_view kDetailCharset = "charset";
inline constexpr std::string_view kDetailCollation = "collation";

// Table properties: one constraint a line.
inline constexpr std::string_view kSqlUnique = "sql.unique"; // "(a, b)" for UNIQUE (a, b)
inline constexpr std::string_view kSqlCheck = "sql.check";   // CHECK (…) over several columns
inline constexpr std::string_view kSqlExclude = "sql.exclude"; // PostgreSQL's EXCLUDE USING …
// The SQL dialect a table's source writes ("postgres", "sql_server", "my_sql", "snowflake",
// "databricks": a schema file's or a dbt adapter's), for the DDL dialog to start on.
inline constexpr std::string_view kSqlDialect = "sql.dialect";
// The names a PostgreSQL script wrote bare that hold capitals, one a line: the table's, its
// schema's and its columns'. The server folds them to lower case where a quoted name keeps its
// case, so "Orders" written bare is the table orders there; the model shows them as written.
inline constexpr std::string_view kSqlBareNames = "sql.bare_names";
// A MySQL table's default character set and collation (utf8mb3, utf8mb3_general_ci).
inline constexpr std::string_view kSqlCharset = "sql.charset";
inline constexpr std::string_view kSqlCollation = "sql.collation";
// CREATE [UNIQUE] INDEX … as the database wrote it, one a line (PostgreSQL's pg_get_indexdef).
inline constexpr std::string_view kSqlIndexes = "sql.indexes";
// How a partitioned table is split ("RANGE (order_date)"), and a partition's bounds ("FOR VALUES
// FROM (…) TO (…)"); the partition's parent element is its table.
inline constexpr std::string_view kSqlPartitionBy = "sql.partition_by";
inline constexpr std::string_view kSqlPartitionBound = "sql.partition_bound";
// The types of a script's own that a table's columns use, one CREATE TYPE … AS ENUM (…) or
// CREATE DOMAIN … a line, each after the types it is made of: what the DDL creates before the
// table, where the dialect has them.
inline constexpr std::string_view kSqlTypes = "sql.types";
// The id of the table a table inherits its columns from (PostgreSQL's INHERITS).
inline constexpr std::string_view kSqlInherits = "sql.inherits";
// References-line properties: the referential actions other than NO ACTION.
inline constexpr std::string_view kSqlOnDelete = "sql.on_delete";
inline constexpr std::string_view kSqlOnUpdate = "sql.on_update";

// Records the key's own column order on its columns when it is not the order of the table's
// columns: a key (parent_id, start_date, dept_id) over columns listed parent_id, dept_id,
// start_date. `key` names the key's columns in its order; names not among the columns are passed
// over.
void number_key_columns(std::span<Column> columns, std::span<const std::string> key);

// The positions of the primary-key columns, in the key's own order: by their key position where
// recorded, else in the order of the columns.
[[nodiscard]] std::vector<std::size_t> key_column_order(std::span<const Column> columns);

// The lines of a multi-line property or detail, blank ones left out.
[[nodiscard]] std::vector<std::string_view> constraint_lines(std::string_view text);

// The column names of a unique line ("a, b").
[[nodiscard]] std::vector<std::string_view> constraint_columns(std::string_view line);

// What the details hold of a column's constraints, as the data dictionary lists them: "DEFAULT
// now()", "identity (always)", "generated as (a * 2)", "UNIQUE", then each CHECK.
[[nodiscard]] std::vector<std::string> column_rules(const Column& column);

// A table's constraints over several columns: each UNIQUE (a, b), then each CHECK.
[[nodiscard]] std::vector<std::string> table_rules(const BoxedTextMap& properties);

// Adds `line` to the lines under `key` unless it is there.
void add_constraint_line(BoxedTextMap& map, std::string_view key, std::string_view line);

} // namespace quav::core::model
