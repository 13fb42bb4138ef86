// A default, a check or a computed column's expression as another dialect reads it: the common
// functions one dialect names otherwise (getdate() and now(), newid() and gen_random_uuid()) are
// renamed, and what is still written in another dialect's own syntax (T-SQL's LIKE '[0-9]…'
// patterns, isnull and convert, PostgreSQL's ::casts) is told apart so the DDL can name it
// instead of writing an expression the server refuses.
#pragma once

#include "core/datamodel/sql_dialect.hpp"

#include <string>
#include <string_view>

namespace quav::core::datamodel {

// The expression with each function of no arguments renamed for the dialect.
[[nodiscard]] std::string expression_for(std::string_view expression, SqlDialect dialect);

// True when the expression holds syntax of another dialect that `dialect` does not read, or
// reads otherwise. `source` is the dialect the expression was written in ("sql_server",
// "postgres", "my_sql"), empty when nothing says: a LIKE pattern's [A-Z] is a set of characters
// in T-SQL alone, and characters as they stand everywhere else.
[[nodiscard]] bool foreign_syntax(std::string_view expression, SqlDialect dialect, std::string_view source);

// True when a LIKE in the expression has a pattern holding a set in brackets ([0-9], [A-Z]).
[[nodiscard]] bool tsql_set_pattern(std::string_view expression);

} // namespace quav::core::datamodel
