// The five SQL platforms a physical model or a DDL script is written for, read from the loose
// text users and pages send, and how an identifier is written in each so that any name (a
// reserved word, a blank, a quote, a line break) stays one identifier.
#pragma once

#include "core/model/core_error.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quav::core::datamodel {

enum class SqlDialect : std::uint8_t { postgres, sql_server, snowflake, databricks, my_sql };

inline constexpr std::array kSqlDialects{SqlDialect::postgres, SqlDialect::sql_server, SqlDialect::snowflake,
                                         SqlDialect::databricks, SqlDialect::my_sql};

// "postgres", "sql_server", "snowflake", "databricks", "my_sql": the JSON form.
[[nodiscard]] std::string_view dialect_name(SqlDialect dialect);
// "PostgreSQL", "SQL Server", "Snowflake", "Databricks", "MySQL": what users read.
[[nodiscard]] std::string_view dialect_label(SqlDialect dialect);

// A to Z lowered, blanks, hyphens and underscores removed (tabs and line breaks stay), then
// matched against the aliases ("" and "ansi" are postgres, "tsql" and "azuresql" sql_server,
// "spark" and "delta" databricks, "mariadb" my_sql, ...). Anything else is Invalid
// "unknown SQL dialect '{normalised text}'".
[[nodiscard]] model::CoreResult<SqlDialect> parse_sql_dialect(std::string_view text);

// A plain name (ASCII letter or "_", then letters, digits, "_") that is not a reserved word
// comes back as it is, unless the dialect would fold its case (an upper-case letter for
// postgres); any other name is wrapped ("..." for postgres and snowflake, [...] for
// sql_server, `...` for databricks and my_sql) with the closing character doubled inside.
[[nodiscard]] std::string quote_identifier(SqlDialect dialect, std::string_view name);

} // namespace quav::core::datamodel
