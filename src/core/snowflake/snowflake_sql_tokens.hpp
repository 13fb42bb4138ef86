// SQL text cut into tokens as Snowflake reads it, for the checks that decide whether a statement
// written by someone else may run: single-quoted strings with backslash escapes as well as
// doubled quotes, "$$" strings without escapes, "--" and "//" line comments and "/* */" block
// comments. Read by ANSI rules instead, 'a\'' ; DROP TABLE x; -- ' looks like one string and a
// comment while Snowflake runs the DROP. Where the rules leave room for two readings, the text is
// not read at all: a check that cannot be sure refuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::snowflake {

enum class SqlTokenKind : std::uint8_t {
    word,         // an unquoted name or keyword, lower-cased; numbers too
    quoted_name,  // a double-quoted identifier, its quotes removed and doubled ones undone
    literal,      // a single-quoted or "$$" string, as written between its quotes
    symbol,       // any other single character: ( ) , ; . = and the like
};

struct SqlToken {
    SqlTokenKind kind = SqlTokenKind::symbol;
    std::string text;

    friend bool operator==(const SqlToken&, const SqlToken&) = default;
};

// Comments and white space are dropped. None when the text cannot be read with certainty: a
// string, quoted name or block comment that does not end, a carriage return that is not part of a
// line break (it may or may not end a line comment), a quoted name with a backslash, or a name
// holding "$$".
[[nodiscard]] std::optional<std::vector<SqlToken>> tokenize_snowflake_sql(std::string_view text);

} // namespace quav::core::snowflake
