/*
 * Names the SQL dialects, reads them from loose text, and decides how an identifier is written in
 * a script and what name the database then keeps for it. Quoting works on the output of line_text,
 * so control characters and line breaks are blanks before the name is judged plain or wrapped.
 * database_column_name asks quote_identifier whether a name would be wrapped instead of repeating
 * the rule, so a change to the quoting rule also changes which columns count as the same.
 */
#include "core/datamodel/sql_dialect.hpp"

#include "base/unicode_text.hpp"
#include "core/naming/reserved_words.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::datamodel {

using naming::is_reserved_word;

std::string_view dialect_name(SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::postgres: return "postgres";
    case SqlDialect::sql_server: return "sql_server";
    case SqlDialect::snowflake: return "snowflake";
    case SqlDialect::databricks: return "databricks";
    case SqlDialect::my_sql: return "my_sql";
    }
    // Each enumerator returns inside the switch, so this line is reached just for a value outside
    // the enumeration. Without a default label, a compiler can warn when a new dialect has no
    // case.
    return "postgres";
}

std::string_view dialect_label(SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::postgres: return "PostgreSQL";
    case SqlDialect::sql_server: return "SQL Server";
    case SqlDialect::snowflake: return "Snowflake";
    case SqlDialect::databricks: return "Databricks";
    case SqlDialect::my_sql: return "MySQL";
    }
    return "PostgreSQL";
}

model::CoreResult<SqlDialect> parse_sql_dialect(std::string_view text) {
    std::string normal;
    normal.reserve(text.size());
    for (char c : text) {
        // Dropping separators first lets one alias serve several spellings: "SQL Server",
        // "sql-server" and "sql_server" all become "sqlserver". An alias added to the table must
        // therefore be in lower case, without blanks, hyphens or underscores, or it can never
        // match.
        if (c == ' ' || c == '-' || c == '_') continue;
        normal.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    struct Alias {
        std::string_view text;
        SqlDialect dialect;
    };
    static constexpr Alias kAliases[] = {
        {"", SqlDialect::postgres},          {"ansi", SqlDialect::postgres},
        {"postgres", SqlDialect::postgres},  {"postgresql", SqlDialect::postgres},
        {"tsql", SqlDialect::sql_server},    {"mssql", SqlDialect::sql_server},
        {"azuresql", SqlDialect::sql_server}, {"sqlserver", SqlDialect::sql_server},
        {"snowflake", SqlDialect::snowflake}, {"delta", SqlDialect::databricks},
        {"spark", SqlDialect::databricks},   {"databricks", SqlDialect::databricks},
        {"mysql", SqlDialect::my_sql},       {"mariadb", SqlDialect::my_sql},
    };
    for (const Alias& alias : kAliases) {
        if (alias.text == normal) return alias.dialect;
    }
    return std::unexpected(model::CoreError::invalid(fmt::format("unknown SQL dialect '{}'", normal)));
}

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An empty name and one starting with a digit are not plain, so quote_identifier wraps them.
// Letters outside ASCII are refused too, because their bytes match none of the ranges.
bool is_plain(std::string_view name) {
    if (name.empty() || !(is_ascii_letter(name.front()) || name.front() == '_')) return false;
    for (char c : name) {
        if (!(is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// PostgreSQL folds an unquoted name to lower case, so "OrderId" written bare would name another
// column (orderid) than the one the catalogue holds; the other dialects keep or ignore the case.
bool folded(SqlDialect dialect, std::string_view name) {
    return dialect == SqlDialect::postgres && std::ranges::any_of(name, [](char c) { return c >= 'A' && c <= 'Z'; });
}

} // namespace

namespace {

// The length of the line-ending or control character at `text`'s start, 0 when there is none.
std::size_t line_breaker_at(std::string_view text) {
    // The text must not be empty, since front() is read unchecked; both callers pass a substring
    // that starts inside the text. The cast keeps bytes from 0x80 up from turning negative and
    // passing for control characters.
    const auto c = static_cast<unsigned char>(text.front());
    if ((c < 0x20 && c != '\t') || c == 0x7F) return 1;
    if (text.starts_with("\xC2\x85")) return 2;
    if (text.starts_with("\xE2\x80\xA8") || text.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

} // namespace

std::string line_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const std::size_t length = line_breaker_at(text.substr(i)); length > 0) {
            out.push_back(' ');
            // The loop adds one itself, so a three-byte separator moves on by two here and becomes
            // one blank, not three.
            i += length - 1;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool breaks_a_line(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (line_breaker_at(text.substr(i)) > 0) return true;
    return false;
}

std::string quote_identifier(SqlDialect dialect, std::string_view given) {
    const std::string kept = line_text(given);
    const std::string_view name = kept;
    if (is_plain(name) && !is_reserved_word(name) && !folded(dialect, name)) return std::string(name);
    char open = '"';
    char close = '"';
    if (dialect == SqlDialect::sql_server) open = '[', close = ']';
    else if (dialect == SqlDialect::databricks || dialect == SqlDialect::my_sql) open = close = '`';
    std::string out;
    out.reserve(name.size() + 2);
    out.push_back(open);
    for (char c : name) {
        out.push_back(c);
        // Only the closing character needs doubling, as it alone could end the name early: for
        // sql_server, a]b becomes [a]]b], while a[b becomes [a[b].
        if (c == close) out.push_back(c);
    }
    out.push_back(close);
    return out;
}

std::string database_column_name(SqlDialect dialect, std::string_view name) {
    // A name counts as quoted when quote_identifier changes it. For snowflake, order_id stays bare
    // and is kept as ORDER_ID, while a name with a blank is wrapped and keeps its case.
    const bool quoted = quote_identifier(dialect, name) != name;
    switch (dialect) {
    case SqlDialect::postgres: return quoted ? std::string(name) : base::ascii_lower(name);
    case SqlDialect::snowflake: {
        std::string folded(name);
        if (!quoted)
            for (char& c : folded)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return folded;
    }
    case SqlDialect::sql_server:
    case SqlDialect::databricks:
    case SqlDialect::my_sql: return base::ascii_lower(name);
    }
    return std::string(name);
}

} // namespace quav::core::datamodel
