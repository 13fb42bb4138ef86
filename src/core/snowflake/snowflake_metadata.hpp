// Everything one Snowflake scan read, as the live reader and the reader of pasted results both
// fill it and the mapping reads it, and the statement texts the live reader sends. Nothing here
// interprets a cell: answers stay as Snowflake gave them, text cells or none.
#pragma once

#include "base/json/value.hpp"
#include "base/result_rows.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::snowflake {

using base::ResultRows;
using base::StatementRow;

// One statement's result: upper-cased column names, rows of text cells (none for SQL NULL and
// for any cell that is not a JSON string).
struct StatementRows {
    std::vector<std::string> columns;
    ResultRows rows;

    friend bool operator==(const StatementRows&, const StatementRows&) = default;
};

struct SnowflakeMetadata {
    std::string account;
    std::vector<StatementRows> tables;
    std::vector<StatementRows> columns;
    std::vector<StatementRows> keys; // per database: imported keys, then primary keys
    std::vector<StatementRows> procedures;
    std::vector<StatementRows> tasks;
    std::vector<StatementRows> dynamic_tables;
    std::vector<std::string> warnings;
    std::optional<StatementRows> object_dependencies;
    std::optional<StatementRows> access_history;
    std::optional<StatementRows> column_ids;
    std::optional<StatementRows> task_runs;
    std::optional<StatementRows> table_usage;
    std::optional<std::uint32_t> usage_days;
};

// The "name" of each "rowType" entry whose name is a string, upper-cased.
[[nodiscard]] std::vector<std::string> collect_json_names(const base::json::Value& row_type);
// Appends each "data" item as a row: string cells as text, every other cell none; an item that is
// not an array an empty row.
void collect_result_rows(const base::json::Value& data, std::vector<StatementRow>& rows);
void collect_result_rows(const base::json::Value& data, ResultRows& rows);
// The "name" of each row of "show databases" that is not empty, SNOWFLAKE or SNOWFLAKE_SAMPLE…
[[nodiscard]] std::vector<std::string> user_snowflake_databases(const StatementRows& listing);

// The name between double quotes, quotes inside doubled; letter case as written.
[[nodiscard]] std::string snowflake_quoted_name(std::string_view database);
// The text as a Snowflake string literal: between single quotes, quotes and backslashes doubled.
[[nodiscard]] std::string snowflake_string_literal(std::string_view text);
// The databases as string literals for "in (…)": each as listed (a quoted lower-case database
// keeps its case, so its account-usage rows match), joined by ",".
[[nodiscard]] std::string snowflake_database_list(const std::vector<std::string>& databases);

// The statements of one scan, each exactly as sent.
[[nodiscard]] std::string tables_sql(std::string_view quoted);
[[nodiscard]] std::string columns_sql(std::string_view quoted);
[[nodiscard]] std::string imported_keys_sql(std::string_view quoted);
[[nodiscard]] std::string primary_keys_sql(std::string_view quoted);
[[nodiscard]] std::string procedures_sql(std::string_view quoted);
[[nodiscard]] std::string tasks_sql(std::string_view quoted);
[[nodiscard]] std::string dynamic_tables_sql(std::string_view quoted);
[[nodiscard]] std::string object_dependencies_sql(std::string_view list);
[[nodiscard]] std::string column_ids_sql(std::string_view list);
[[nodiscard]] std::string task_runs_sql(std::string_view list);
[[nodiscard]] std::string access_history_sql(std::uint32_t days, std::string_view list);
[[nodiscard]] std::string table_usage_sql(std::uint32_t days, std::string_view list);

} // namespace quav::core::snowflake
