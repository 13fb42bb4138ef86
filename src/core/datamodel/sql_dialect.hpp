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

// The text as one line of a SQL script can hold it: NUL and the other control characters but tab,
// DEL, and every line break a reader of SQL or an editor might end a line at (NEL, U+2028,
// U+2029) made blanks. A client that cuts a line at a NUL or a break would otherwise shift the
// quotes after it and run what follows as SQL. Every name, literal and comment the DDL writer
// takes from the model goes through here.
[[nodiscard]] std::string line_text(std::string_view text);

// True when `line_text` would change the text.
[[nodiscard]] bool breaks_a_line(std::string_view text);

// A plain name (ASCII letter or "_", then letters, digits, "_") that is not a reserved word
// comes back as it is, unless the dialect would fold its case (an upper-case letter for
// postgres); any other name is wrapped ("..." for postgres and snowflake, [...] for
// sql_server, `...` for databricks and my_sql) with the closing character doubled inside. The
// name is taken through `line_text` first.
[[nodiscard]] std::string quote_identifier(SqlDialect dialect, std::string_view name);

// The name the database keeps for a column written as `quote_identifier` writes it, so that two
// columns are one to the database exactly when these are equal: an unquoted name folded to lower
// case (postgres) or upper case (snowflake); a quoted one as it stands there; any name without
// regard to case in sql_server (its default collation), my_sql and databricks, quoted or not.
[[nodiscard]] std::string database_column_name(SqlDialect dialect, std::string_view name);

} // namespace quav::core::datamodel
