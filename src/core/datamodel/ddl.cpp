#include "core/datamodel/ddl.hpp"

#include "base/unicode_text.hpp"
#include "core/datamodel/ddl_objects.hpp"
#include "core/datamodel/dialect_expressions.hpp"
#include "core/datamodel/logical_types.hpp"
#include "core/model/column_constraints.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"
#include "core/naming/naming_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <queue>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quav::core::datamodel {

using naming::apply_case_style;
using naming::CaseStyle;
using naming::key_name_template;
using naming::NamingSettings;
using naming::read_naming_settings;

using model::Column;
using model::ElementKind;
using model::Model;

std::string comment_text(std::string_view text) { return line_text(text); }

namespace {

bool reads_backslash_escapes(SqlDialect dialect) {
    return dialect == SqlDialect::my_sql || dialect == SqlDialect::databricks || dialect == SqlDialect::snowflake;
}

} // namespace

bool is_one_expression(std::string_view text, SqlDialect dialect, bool angle_brackets) {
    // What could end the statement or start a comment, anywhere. A backslash and a dollar sign
    // are refused too: PostgreSQL's E'..' strings read backslash escapes and its $$..$$ (and
    // Snowflake's) quote across lines, and the walk below could not tell where those end.
    if (text.find(';') != std::string_view::npos || text.find("--") != std::string_view::npos ||
        text.find("/*") != std::string_view::npos || text.find('\\') != std::string_view::npos ||
        text.find('$') != std::string_view::npos || breaks_a_line(text))
        return false;
    // The quotes are the dialect's own: a back-quote quotes only in MySQL and Databricks and a
    // square bracket only in SQL Server, so elsewhere a quote inside them is a real quote.
    const bool back_quotes = dialect == SqlDialect::my_sql || dialect == SqlDialect::databricks;
    const bool bracket_quotes = dialect == SqlDialect::sql_server;
    std::string open;
    char close = 0; // the closing character of the quote we are in; 0 outside quotes
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (close) {
            if (c != close) continue;
            if (i + 1 < text.size() && text[i + 1] == close) ++i; // doubled: still inside
            else close = 0;
            continue;
        }
        switch (c) {
        case '\'':
        case '"': close = c; break;
        case '`':
            if (!back_quotes) return false;
            close = c;
            break;
        // MySQL's "#" and Snowflake's "//" start comments too.
        case '#': return false;
        case '/':
            if (i + 1 < text.size() && text[i + 1] == '/') return false;
            break;
        case '(': open.push_back(')'); break;
        case '[':
            if (bracket_quotes) close = ']';
            else open.push_back(']');
            break;
        case '{': open.push_back('}'); break;
        case ')':
        case ']':
        case '}':
            if (open.empty() || open.back() != c) return false;
            open.pop_back();
            break;
        case '<':
            if (angle_brackets) open.push_back('>');
            break;
        case '>':
            if (!angle_brackets) break;
            if (open.empty() || open.back() != c) return false;
            open.pop_back();
            break;
        case ',':
            if (open.empty()) return false;
            break;
        default: break;
        }
    }
    return close == 0 && open.empty();
}

namespace {

// Functions whose answer is a value and that read or change nothing else: what a catalogue's
// default, CHECK or generated column is written back with. Any other call (query_to_xml runs the
// query it is given, dblink reaches another server) stays out of the script.
bool is_value_function(std::string_view lowered) {
    // clang-format off
    static const std::unordered_set<std::string_view> kFunctions = {
        "now", "current_timestamp", "current_date", "current_time", "localtimestamp", "localtime",
        "statement_timestamp", "transaction_timestamp", "clock_timestamp", "getdate", "getutcdate",
        "sysdatetime", "sysutcdatetime", "sysdatetimeoffset", "utc_timestamp", "utc_date", "curdate",
        "curtime", "sysdate", "current_timestamp_ltz", "nextval", "gen_random_uuid", "uuid_generate_v4",
        "uuid", "newid", "newsequentialid", "uuid_string", "coalesce", "nullif", "lower", "upper", "length",
        "char_length", "character_length", "len", "abs", "round", "trim", "ltrim", "rtrim", "cast", "isnull",
        "ifnull", "uuid_generate_v1", "uuid_generate_v1mc", "position"};
    // clang-format on
    return kFunctions.contains(lowered);
}

// Words an expression over values may use: its operators, NULL and the truth values, CASE.
bool is_expression_word(std::string_view lowered) {
    static constexpr std::string_view kWords[] = {"and",  "or",   "not",  "is",      "null", "true", "false",
                                                  "in",   "between", "like", "ilike", "case", "when", "then",
                                                  "else", "end",  "distinct", "from", "unknown"};
    return std::ranges::find(kWords, lowered) != std::end(kWords);
}

// The values a name alone stands for, without parentheses.
bool is_value_word(std::string_view lowered) {
    static constexpr std::string_view kWords[] = {"current_timestamp", "current_date", "current_time",  "localtimestamp",
                                                  "localtime",         "current_user", "session_user", "sysdate"};
    return std::ranges::find(kWords, lowered) != std::end(kWords);
}

bool is_word_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word_char(char c) { return is_word_start(c) || (c >= '0' && c <= '9'); }

} // namespace

bool is_value_expression(std::string_view text, SqlDialect dialect, std::span<const model::Column> columns) {
    if (!is_one_expression(text, dialect, false)) return false;
    const auto own_column = [&](std::string_view name, bool exact) {
        return std::ranges::any_of(columns, [&](const model::Column& column) {
            return exact ? column.name == name : base::ascii_equal_ignoring_case(column.name, name);
        });
    };
    // MySQL reads "..." as a literal; elsewhere it quotes a name, as ` does in MySQL and
    // Databricks and [..] in SQL Server.
    const bool double_quotes_name = dialect != SqlDialect::my_sql;
    const auto next_visible = [&](std::size_t at) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        return at < text.size() ? text[at] : '\0';
    };
    // A type after "::" or AS: its words, a length or precision, array marks. Type names read
    // nothing, so any name is taken.
    const auto skip_type = [&](std::size_t at) -> std::optional<std::size_t> {
        while (at < text.size() && text[at] == ' ') ++at;
        // The name, in quotes or in its schema too: 'ok'::rk."Mood".
        bool ends_in_word = false;
        for (;;) {
            if (at >= text.size()) return std::nullopt;
            const char open = text[at];
            if (open == '"' || (open == '`' && dialect != SqlDialect::postgres) ||
                (open == '[' && dialect == SqlDialect::sql_server)) {
                const char close = open == '[' ? ']' : open;
                for (++at; at < text.size(); ++at) {
                    if (text[at] != close) continue;
                    if (at + 1 < text.size() && text[at + 1] == close) ++at;
                    else break;
                }
                if (at >= text.size()) return std::nullopt;
                ++at;
                ends_in_word = false;
            } else if (is_word_start(open)) {
                while (at < text.size() && is_word_char(text[at])) ++at;
                ends_in_word = true;
            } else {
                return std::nullopt;
            }
            if (at >= text.size() || text[at] != '.') break;
            ++at;
        }
        // The words of a built-in type's name: character varying, timestamp with time zone.
        static constexpr std::string_view kMore[] = {"varying", "precision", "with", "without", "time", "zone"};
        while (ends_in_word) {
            std::size_t from = at;
            while (from < text.size() && text[from] == ' ') ++from;
            std::size_t end = from;
            while (end < text.size() && is_word_char(text[end])) ++end;
            if (end == from || std::ranges::find(kMore, base::ascii_lower(text.substr(from, end - from))) == std::end(kMore))
                break;
            at = end;
        }
        std::size_t after = at;
        while (after < text.size() && text[after] == ' ') ++after;
        if (after < text.size() && text[after] == '(') {
            std::size_t close = after + 1;
            while (close < text.size() && (std::isdigit(static_cast<unsigned char>(text[close])) || text[close] == ',' ||
                                           text[close] == ' '))
                ++close;
            if (close >= text.size() || text[close] != ')') return std::nullopt;
            at = close + 1;
        }
        while (text.substr(at, 2) == "[]") at += 2;
        return at;
    };
    bool type_next = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (type_next) {
            const auto end = skip_type(i);
            if (!end) return false;
            i = *end;
            type_next = false;
            continue;
        }
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '\'' || (c == '"' && !double_quotes_name) ||
                   ((c == 'N' || c == 'n') && i + 1 < text.size() && text[i + 1] == '\'')) {
            const char quote = c == '"' ? '"' : '\'';
            i = text[i] == quote ? i + 1 : i + 2;
            for (; i < text.size(); ++i) {
                if (text[i] != quote) continue;
                if (i + 1 < text.size() && text[i + 1] == quote) ++i;
                else break;
            }
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
            if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                ++i;
                if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
            }
            if (i < text.size() && is_word_char(text[i])) return false;
        } else if (c == '"' || (c == '`' && (dialect == SqlDialect::my_sql || dialect == SqlDialect::databricks)) ||
                   (c == '[' && dialect == SqlDialect::sql_server)) {
            const char close = c == '[' ? ']' : c;
            std::string name;
            for (++i; i < text.size(); ++i) {
                if (text[i] == close) {
                    if (i + 1 < text.size() && text[i + 1] == close) ++i;
                    else break;
                }
                name.push_back(text[i]);
            }
            ++i;
            // MySQL and SQL Server find a quoted name in any case, as they do a bare one.
            if (!own_column(name, dialect == SqlDialect::postgres || dialect == SqlDialect::snowflake)) return false;
        } else if (is_word_start(c)) {
            std::size_t end = i;
            while (end < text.size() && is_word_char(text[end])) ++end;
            const std::string lowered = base::ascii_lower(text.substr(i, end - i));
            const char after = next_visible(end);
            if (is_expression_word(lowered)) {
                // IN (..), NOT (..), AND (..): words of the expression before a parenthesis.
            } else if (dialect == SqlDialect::postgres && after == '(' &&
                       (lowered == "any" || lowered == "some" || lowered == "all")) {
                // x = ANY (ARRAY[..]): PostgreSQL's catalogue writes every IN (..) list so.
            } else if (dialect == SqlDialect::postgres && after == '[' && lowered == "array") {
                // The list itself; what it holds is read as values like the rest.
            } else if (dialect == SqlDialect::postgres && end < text.size() && text[end] == '.' &&
                       (lowered == "public" || lowered == "pg_catalog")) {
                // pg_dump qualifies a function by its schema (public.uuid_generate_v1()): the name
                // after the dot must still be a value function followed by its "(".
                std::size_t name_end = end + 1;
                while (name_end < text.size() && is_word_char(text[name_end])) ++name_end;
                if (next_visible(name_end) != '(' ||
                    !is_value_function(base::ascii_lower(text.substr(end + 1, name_end - end - 1))))
                    return false;
                end = name_end;
            } else if (after == '(') {
                if (!is_value_function(lowered)) return false;
            } else if (lowered == "as") {
                type_next = true;
            } else if (after == '\'' && (lowered == "date" || lowered == "time" || lowered == "timestamp" ||
                                         lowered == "interval")) {
                // A typed literal: DATE '2024-01-01'.
            } else if (!is_value_word(lowered) && !own_column(text.substr(i, end - i), false)) {
                return false;
            }
            i = end;
        } else if (text.substr(i, 2) == "::") {
            type_next = true;
            i += 2;
        } else if (std::string_view("=<>!+-*/%|(),~&").find(c) != std::string_view::npos ||
                   (dialect == SqlDialect::postgres && (c == '[' || c == ']'))) {
            ++i;
        } else {
            return false;
        }
    }
    return !type_next;
}

namespace {

struct DdlTable {
    std::string id;
    std::vector<std::string> path; // outermost first; the last is the table's own name
    std::vector<Column> columns;
    std::string description;
    bool from_entity = false;
    const model::BoxedTextMap* properties = nullptr; // a stored table's, for its constraints
    std::string partition_of; // the id of the table this one is a partition of, when it is one
    // For PostgreSQL, the stored names its script wrote bare, which path and columns hold folded.
    std::vector<std::string> bare;
    // For PostgreSQL, whether its names are found in any case, as read from a server that
    // ignores case, and whether folding them changed one.
    bool case_blind = false;
    bool folded = false;
    std::string stored_path; // the path before folding, as the header names a folded table
    bool bracket_names = false; // its expressions' [..] are names, as SQL Server wrote them
    // The dialect its script or server wrote its expressions in ("my_sql", "postgres",
    // "sql_server"), empty when nothing says.
    std::string source;
    // A folded table's names as stored, which the header's lines name, as the user wrote them:
    // its own, and each column's by the name it is written under.
    std::string shown;
    std::vector<std::pair<std::string, std::string>> shown_columns;
    // Its columns without a name, which no server takes, left out.
    std::size_t unnamed_columns = 0;
};

// The table's and a column's names as the header's lines give them.
const std::string& shown_name(const DdlTable& table) { return table.shown.empty() ? table.path.back() : table.shown; }

std::string_view shown_column(const DdlTable& table, std::string_view written) {
    const auto found = std::ranges::find(table.shown_columns, written, &std::pair<std::string, std::string>::first);
    return found == table.shown_columns.end() ? written : std::string_view(found->second);
}

std::string shown_where(const DdlTable& table, std::string_view column) {
    return fmt::format("{}.{}", comment_text(shown_name(table)), comment_text(shown_column(table, column)));
}

// A stored name of the table's (its own, its schema's, a column's) as the DDL names it: folded
// where a PostgreSQL script wrote it bare, so that the script's own CHECKs, views and indexes,
// which name it bare too, find it; as stored otherwise.
std::string written_name(const DdlTable& table, std::string_view name) {
    // A folded table's expressions may quote its names in any case, as their server let them.
    const bool bare =
        table.case_blind
            ? std::ranges::any_of(table.bare,
                                  [&](const std::string& b) { return base::ascii_equal_ignoring_case(b, name); })
            : std::ranges::find(table.bare, name) != table.bare.end();
    return bare ? base::ascii_lower(name) : std::string(name);
}

// A MySQL expression with its strings written as every dialect reads them: MySQL reads "…" as a
// string too, where the others read a name, and reads backslash escapes (\' for a quote) that
// the others keep as characters. Each string becomes '…' with its quotes doubled; an escape
// with no character of its own (\0, \Z, LIKE's \% and \_) stays, so the DDL names the
// expression rather than change what it holds. Text with a string that never closes is kept.
std::string standard_strings(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '`') {
            const auto end = text.find('`', i + 1);
            if (end == std::string_view::npos) return std::string(text);
            out.append(text.substr(i, end + 1 - i));
            i = end + 1;
            continue;
        }
        if (c != '\'' && c != '"') {
            out.push_back(c);
            ++i;
            continue;
        }
        std::string inside;
        std::size_t at = i + 1;
        bool closed = false;
        for (; at < text.size(); ++at) {
            const char d = text[at];
            if (d == '\\' && at + 1 < text.size()) {
                const char e = text[++at];
                switch (e) {
                case 'n': inside.push_back('\n'); break;
                case 'r': inside.push_back('\r'); break;
                case 't': inside.push_back('\t'); break;
                case '0':
                case 'Z':
                case 'b':
                case '%':
                case '_':
                    inside.push_back('\\');
                    inside.push_back(e);
                    break;
                default: inside.push_back(e); break;
                }
            } else if (d == c && at + 1 < text.size() && text[at + 1] == c) {
                inside.push_back(c);
                ++at;
            } else if (d == c) {
                closed = true;
                break;
            } else {
                inside.push_back(d);
            }
        }
        if (!closed) return std::string(text);
        out.push_back('\'');
        for (const char d : inside) {
            out.push_back(d);
            if (d == '\'') out.push_back(d);
        }
        out.push_back('\'');
        i = at + 1;
    }
    return out;
}

// A folded table's expression or index with the names it quotes ("NetAmount", `NetAmount`) as
// the DDL writes them: quoted, a name keeps its case in PostgreSQL and misses the folded column.
std::string with_folded_names(const DdlTable& table, std::string_view text) {
    if (!table.case_blind) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c != '\'' && c != '"' && c != '`' && (c != '[' || !table.bracket_names)) {
            out.push_back(c);
            ++i;
            continue;
        }
        const char close = c == '[' ? ']' : c;
        std::size_t end = i + 1;
        std::string inside;
        for (; end < text.size(); ++end) {
            if (text[end] != close) {
                inside.push_back(text[end]);
            } else if (end + 1 < text.size() && text[end + 1] == close) {
                inside.push_back(close);
                ++end;
            } else {
                break;
            }
        }
        const std::size_t next = std::min(end + 1, text.size());
        const std::string folded = c == '\'' ? inside : written_name(table, inside);
        if (c == '\'' || (c == '"' && folded == inside)) out.append(text.substr(i, next - i));
        else out += quote_identifier(SqlDialect::postgres, folded);
        i = next;
    }
    return out;
}

// A stored expression of the table's as the DDL writes it: a MySQL one's strings as every
// dialect reads them, then a folded table's quoted names folded.
std::string source_expression(const DdlTable& table, std::string_view text) {
    if (table.source != "my_sql") return with_folded_names(table, text);
    return with_folded_names(table, standard_strings(text));
}

std::string_view property_of(const DdlTable& table, std::string_view key) {
    if (table.properties == nullptr) return {};
    const auto found = table.properties->find(key);
    return found == table.properties->end() ? std::string_view{} : std::string_view(found->second);
}

const std::string& own_name(const DdlTable& table) { return table.path.back(); }

std::string quoted_path(SqlDialect dialect, std::span<const std::string> path) {
    std::string out;
    for (const auto& name : path) {
        if (!out.empty()) out.push_back('.');
        out += quote_identifier(dialect, name);
    }
    return out;
}

// A literal's content for a dialect. Quotes are doubled, and where literals read backslash
// escapes the backslashes are doubled too, so a description ending in "\" cannot swallow its
// closing quote. Databricks reads 'a''b' as two literals joined ("ab"), so there a quote is
// escaped with a backslash instead.
std::string literal(std::string_view given, SqlDialect dialect) {
    const std::string text = line_text(given);
    const bool backslashes = reads_backslash_escapes(dialect);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\'' && dialect == SqlDialect::databricks) out.push_back('\\');
        else if (c == '\'' || (backslashes && c == '\\')) out.push_back(c);
        out.push_back(c);
    }
    return out;
}

bool is_key(const Column& column) { return column.key == model::ColumnKey::primary; }

// A partition's bounds or a table's partition key as PostgreSQL writes them (FOR VALUES …, DEFAULT;
// RANGE (…), LIST (…), HASH (…)), and one expression: nothing else may follow CREATE TABLE there.
bool partition_clause(std::string_view text, std::initializer_list<std::string_view> starts) {
    const std::string lowered = base::ascii_lower(text);
    const bool known = std::ranges::any_of(starts, [&](std::string_view start) {
        return start == "default" ? lowered == start : lowered.starts_with(start);
    });
    return known && is_one_expression(text, SqlDialect::postgres, false);
}

// A character set's or collation's name: letters, digits and "_" only (empty counts).
bool plain_word(std::string_view word) {
    return std::ranges::all_of(word, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The sequence PostgreSQL's serial makes for a column, as nextval names it once unquoted.
std::string serial_sequence(std::string_view table, std::string_view column) {
    return fmt::format("{}_{}_seq", table, column);
}

using model::is_database_view;

// The logical type names that are also types of the dialect itself, with the same meaning. A
// table's column stored under one of them keeps it: a column read from PostgreSQL as integer or
// text goes back as integer or text, not widened to bigint or cut to varchar(255).
bool dialect_has_type(SqlDialect dialect, std::string_view lowered) {
    static constexpr std::string_view kPostgres[] = {"text", "integer", "decimal", "money", "date", "boolean", "json"};
    static constexpr std::string_view kSqlServer[] = {"text", "integer", "decimal", "money", "date", "datetime"};
    static constexpr std::string_view kSnowflake[] = {"text",     "integer", "decimal", "date",
                                                      "datetime", "boolean", "binary"};
    static constexpr std::string_view kDatabricks[] = {"integer", "decimal", "date", "boolean", "binary"};
    static constexpr std::string_view kMySql[] = {"text", "integer", "decimal", "date", "datetime", "boolean", "json"};
    std::span<const std::string_view> names;
    switch (dialect) {
    case SqlDialect::postgres: names = kPostgres; break;
    case SqlDialect::sql_server: names = kSqlServer; break;
    case SqlDialect::snowflake: names = kSnowflake; break;
    case SqlDialect::databricks: names = kDatabricks; break;
    case SqlDialect::my_sql: names = kMySql; break;
    }
    return std::ranges::find(names, lowered) != names.end();
}

// A PostgreSQL type's name without its length, precision or array marks ("character varying"
// for character varying(25)[]), lower-cased outside its quoted parts: the domain "Name" is not
// the built-in name, and the script must ask for it as it is spelt.
std::string postgres_type_base(std::string_view type) {
    std::string outside;
    int depth = 0;
    bool quoted = false;
    for (const char c : type) {
        if (c == '"') quoted = !quoted;
        if (quoted || c == '"') {
            if (depth == 0) outside.push_back(c);
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && c != '[' && c != ']') {
            outside.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    std::string collapsed;
    quoted = false;
    for (const char c : base::trim_white_space(outside)) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == ' ' && (collapsed.empty() || collapsed.back() == ' ')) continue;
        collapsed.push_back(c);
    }
    while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
    return collapsed;
}

// PostgreSQL's own types, as format_type and hand-written DDL name them; any other name is a
// type the database must already hold (an enum, a domain, a composite type).
bool postgres_built_in(std::string_view name) {
    // clang-format off
    static const std::unordered_set<std::string_view> kBuiltIn = {
        "smallint", "integer", "bigint", "int", "int2", "int4", "int8", "smallserial", "serial", "bigserial",
        "serial2", "serial4", "serial8", "decimal", "numeric", "real", "double precision", "float", "float4",
        "float8", "money", "character varying", "varchar", "character", "char", "bpchar", "\"char\"", "name",
        "text", "citext", "bytea", "timestamp", "timestamp without time zone", "timestamp with time zone",
        "timestamptz", "date", "time", "time without time zone", "time with time zone", "timetz", "interval",
        "boolean", "bool", "point", "line", "lseg", "box", "path", "polygon", "circle", "cidr", "inet", "macaddr",
        "macaddr8", "bit", "bit varying", "varbit", "tsvector", "tsquery", "uuid", "xml", "json", "jsonb",
        "jsonpath", "int4range", "int8range", "numrange", "tsrange", "tstzrange", "daterange", "int4multirange",
        "int8multirange", "nummultirange", "tsmultirange", "tstzmultirange", "datemultirange", "oid", "regclass",
        "regproc", "regprocedure", "regtype", "regoper", "regnamespace", "regrole", "regconfig", "pg_lsn",
        "pg_snapshot", "txid_snapshot", "record", "void"};
    // clang-format on
    if (kBuiltIn.contains(name)) return true;
    // "interval year to month" and the like.
    return name.starts_with("interval ");
}

// A type's name for comparing: its base as postgres_type_base gives it, without the schema the
// search path reaches anyway.
std::string type_key(std::string_view name) {
    std::string key = postgres_type_base(name);
    if (key.starts_with("public.")) key.erase(0, 7);
    return key;
}

// The schemas the types of `made` (its CREATE TYPE and CREATE DOMAIN lines) live in that no table
// brought, as statements: a SQL Server alias dbo.Name lives where no table of the script does.
std::string type_schemas(std::string_view made, const std::vector<std::vector<std::string>>& written) {
    std::string out;
    std::vector<std::string> met;
    for (const auto line : model::constraint_lines(made)) {
        const auto type = read_type_definition(line);
        if (!type) continue;
        // The qualifier: everything before the last dot outside quotes.
        std::size_t dot = std::string::npos;
        bool quoted = false;
        for (std::size_t i = 0; i < type->name.size(); ++i) {
            if (type->name[i] == '"') quoted = !quoted;
            else if (type->name[i] == '.' && !quoted) dot = i;
        }
        if (dot == std::string::npos) continue;
        const std::string schema = type->name.substr(0, dot);
        const bool has_table = std::ranges::any_of(written, [&](const std::vector<std::string>& path) {
            return quoted_path(SqlDialect::postgres, path) == schema;
        });
        if (has_table || std::ranges::find(met, schema) != met.end()) continue;
        met.push_back(schema);
        out += fmt::format("CREATE SCHEMA IF NOT EXISTS {};\n", schema);
    }
    return out;
}

// The statement that makes a type again, from its definition as a catalogue or a script wrote it:
// only what reads as plain values, the domain's CHECKs over VALUE alone; none when anything in it
// is more than that.
std::optional<std::string> type_statement(const TypeDefinition& type) {
    const auto one = [](std::string_view text) { return is_one_expression(text, SqlDialect::postgres, false); };
    if (!one(type.name) || type.name.find(' ') != std::string::npos) return std::nullopt;
    if (!type.domain) {
        const std::string labels = fmt::format("({})", type.labels);
        if (!is_value_expression(labels, SqlDialect::postgres, {})) return std::nullopt;
        return fmt::format("CREATE TYPE {} AS ENUM {};", type.name, labels);
    }
    if (!is_one_expression(type.base, SqlDialect::postgres, true)) return std::nullopt;
    std::string out = fmt::format("CREATE DOMAIN {} AS {}", type.name, type.base);
    if (!type.collation.empty()) {
        if (!one(type.collation) || type.collation.find(' ') != std::string::npos) return std::nullopt;
        out += fmt::format(" COLLATE {}", type.collation);
    }
    if (!type.fallback.empty()) {
        if (!is_value_expression(type.fallback, SqlDialect::postgres, {})) return std::nullopt;
        out += fmt::format(" DEFAULT {}", type.fallback);
    }
    if (type.not_null) out += " NOT NULL";
    const Column value{.name = "VALUE"};
    for (const auto& check : type.checks) {
        if (!is_value_expression(check, SqlDialect::postgres, std::span(&value, 1))) return std::nullopt;
        out += fmt::format(" CHECK ({})", check);
    }
    return out + ";";
}

// YEAR or YEAR(4), as MySQL writes its year type.
bool mysql_year(std::string_view type) {
    const std::string lowered = base::ascii_lower(base::trim_white_space(type));
    return lowered == "year" || (lowered.starts_with("year(") && lowered.ends_with(")"));
}

bool has_column_named(const DdlTable& table, std::string_view name) {
    return std::ranges::any_of(
        table.columns, [&](const Column& column) { return base::ascii_equal_ignoring_case(column.name, name); });
}

DdlTable entity_table(const model::Element& entity, const NamingSettings& settings) {
    const CaseStyle tables = settings.tables == CaseStyle::keep ? CaseStyle::snake : settings.tables;
    const CaseStyle columns = settings.columns == CaseStyle::keep ? CaseStyle::snake : settings.columns;
    DdlTable table;
    table.id = entity.id;
    table.from_entity = true;
    table.path.push_back(apply_case_style(entity.name, tables));
    table.description = entity.description;
    for (const Column& attribute : entity.columns) {
        Column column = attribute;
        column.name = apply_case_style(attribute.name, columns);
        if (column.name.empty()) ++table.unnamed_columns;
        else table.columns.push_back(std::move(column));
    }
    if (std::ranges::none_of(table.columns, is_key)) {
        Column key;
        auto templated = key_name_template(settings, own_name(table));
        key.name = templated ? std::move(*templated) : apply_case_style(fmt::format("{}_id", own_name(table)), columns);
        key.data_type = "integer";
        key.key = model::ColumnKey::primary;
        key.nullable = false;
        table.columns.insert(table.columns.begin(), std::move(key));
    }
    return table;
}

DdlTable stored_table(const Model& model, const model::Element& element, SqlDialect dialect,
                      const std::unordered_map<std::string_view, const model::Element*>& by_id) {
    DdlTable table;
    table.id = element.id;
    table.description = element.description;
    table.properties = &element.properties;
    table.path.push_back(element.name);
    const bool deep = dialect == SqlDialect::snowflake || dialect == SqlDialect::databricks;
    std::set<std::string_view> met{element.id};
    for (auto parent = element.parent; parent;) {
        const auto found = by_id.find(*parent);
        if (found == by_id.end() || !met.insert(*parent).second) break;
        const model::Element& ancestor = *found->second;
        // A schema without a name (a dbt model whose manifest names none) is no part of the path.
        if (ancestor.name.empty()) break;
        if (ancestor.kind == ElementKind::schema && table.path.size() == 1) {
            table.path.insert(table.path.begin(), ancestor.name);
        } else if (ancestor.kind == ElementKind::table && table.path.size() == 1 && table.partition_of.empty()) {
            // A partition stands inside its table, and lives in that table's schema.
            table.partition_of = ancestor.id;
        } else if (ancestor.kind == ElementKind::table && table.path.size() == 1) {
            // A partition of a partition: its schema is further up, past its table's table.
        } else if ((ancestor.kind == ElementKind::catalog || ancestor.kind == ElementKind::database ||
                    ancestor.kind == ElementKind::data_warehouse) &&
                   deep && table.path.size() == 2) {
            table.path.insert(table.path.begin(), ancestor.name);
        } else {
            break;
        }
        parent = ancestor.parent;
    }
    (void)model;
    for (const Column& column : element.columns) {
        if (column.data_type == "measure") continue;
        if (column.name.empty()) ++table.unnamed_columns;
        else table.columns.push_back(column);
    }
    const auto bare = element.properties.find(model::kSqlBareNames);
    if (dialect == SqlDialect::postgres && bare != element.properties.end()) {
        for (const auto name : model::constraint_lines(bare->second)) table.bare.emplace_back(name);
    }
    // MySQL and SQL Server find a name in any case, so their scripts' CHECKs, defaults,
    // generated columns and indexes name columns bare in whatever case: written bare (folded)
    // too, PostgreSQL finds them, where a name quoted in its stored case would not be found.
    if (const auto source = element.properties.find(model::kSqlDialect); source != element.properties.end())
        table.source = source->second;
    if (dialect == SqlDialect::postgres && (table.source == "my_sql" || table.source == "sql_server")) {
        const auto capitals = [](std::string_view name) {
            return std::ranges::any_of(name, [](char c) { return c >= 'A' && c <= 'Z'; });
        };
        // Every name, so that one its expressions quote in another case is found, capitals or not.
        for (const auto& name : table.path) table.bare.push_back(name);
        for (const Column& column : table.columns) table.bare.push_back(column.name);
        table.folded = std::ranges::any_of(table.bare, capitals);
        table.case_blind = true;
        table.bracket_names = table.source == "sql_server";
        table.stored_path = fmt::format("{}", fmt::join(table.path, "."));
    }
    if (table.case_blind || table.source == "my_sql") {
        for (Column& column : table.columns) {
            for (const auto key : {model::kDetailCheck, model::kDetailGenerated})
                if (const auto found = column.details.find(key); found != column.details.end())
                    column.details.insert_or_assign(key, source_expression(table, found->second));
            // A default names no column, so only its strings change.
            for (const auto key : {model::kDetailDefault, model::kDetailOnUpdate})
                if (const auto found = column.details.find(key);
                    found != column.details.end() && table.source == "my_sql")
                    column.details.insert_or_assign(key, standard_strings(found->second));
        }
    }
    if (!table.bare.empty()) {
        if (table.folded) table.shown = table.path.back();
        for (auto& name : table.path) name = written_name(table, name);
        for (Column& column : table.columns) {
            std::string written = written_name(table, column.name);
            if (table.folded && written != column.name) table.shown_columns.emplace_back(written, column.name);
            column.name = std::move(written);
        }
    }
    return table;
}

std::string_view detail_of(const Column& column, std::string_view key) {
    const auto found = column.details.find(key);
    return found == column.details.end() ? std::string_view{} : std::string_view(found->second);
}

// The start and step of "START WITH 100 INCREMENT BY 5", when both are whole numbers.
std::optional<std::pair<std::string, std::string>> identity_steps(std::string_view options) {
    const auto number = [](std::string_view text) {
        std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
        return !digits.empty() && digits.size() < 20 &&
               std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
    };
    constexpr std::string_view kStart = "START WITH ";
    constexpr std::string_view kStep = " INCREMENT BY ";
    if (!options.starts_with(kStart)) return std::nullopt;
    const auto step_at = options.find(kStep);
    if (step_at == std::string_view::npos) return std::nullopt;
    const std::string_view start = options.substr(kStart.size(), step_at - kStart.size());
    const std::string_view step = options.substr(step_at + kStep.size());
    if (!number(start) || !number(step)) return std::nullopt;
    return std::pair{std::string(start), std::string(step)};
}

// What a database holds beside a column's name and type, and the constraints over several of a
// table's columns, written as the dialect writes them. What the dialect has no form for, or what
// is not one plain expression, goes to the header's list of what was left out.
// The most bytes a column of this type puts in a MySQL key: four a character of utf8mb4 text.
std::size_t mysql_key_bytes(std::string_view type) {
    const std::string lowered = base::ascii_lower(base::trim_white_space(type));
    const auto length = [&](std::size_t from) {
        std::size_t n = 0;
        for (std::size_t i = from; i < lowered.size() && lowered[i] >= '0' && lowered[i] <= '9' && n < 1'000'000; ++i)
            n = n * 10 + static_cast<std::size_t>(lowered[i] - '0');
        return n;
    };
    for (const std::string_view text : {"varchar(", "char("})
        if (lowered.starts_with(text)) return 4 * length(text.size());
    for (const std::string_view bytes : {"varbinary(", "binary("})
        if (lowered.starts_with(bytes)) return length(bytes.size());
    return 8;
}

// InnoDB's longest key.
constexpr std::size_t kMysqlKeyBytes = 3072;
constexpr std::string_view kTooLongForAKey =
    "longer than the 3072 bytes a MySQL key holds (utf8mb4 takes 4 a character)";

bool same_name(const std::string& one, const std::string& other) { return base::ascii_equal_ignoring_case(one, other); }

bool same_names(std::span<const std::string> one, std::span<const std::string> other) {
    return std::ranges::equal(one, other, same_name);
}

// Whether an index's tail keeps it to some rows (WHERE, SQL Server's filtered index).
bool holds_where(std::string_view tail) {
    const std::string lowered = base::ascii_lower(tail);
    return lowered.starts_with("where") || lowered.find(" where") != std::string::npos ||
           lowered.find(")where") != std::string::npos;
}

struct WrittenKey {
    std::vector<std::string> columns;
    bool unique = true;
};

class Constraints {
public:
    Constraints(SqlDialect dialect, std::string& left_out, std::string& not_values)
        : dialect_(dialect), left_out_(left_out), not_values_(not_values) {}

    // The columns of the table being written, which its expressions may name.
    void set_columns(std::span<const Column> columns) { columns_ = columns; }

    // The table being written: the dialect its expressions were written in, and its names as
    // the header's lines give them.
    void set_table(const DdlTable& table) {
        table_ = &table;
        source_ = table.source;
    }

    // The types its columns are written with so far, which a MySQL key must fit.
    void set_types(const std::vector<std::pair<std::string_view, std::string>>& types) { types_ = &types; }

    // Whether MySQL can key these columns: a key longer than InnoDB's 3072 bytes stops MySQL 8's
    // CREATE TABLE, and MariaDB makes a long UNIQUE a hash no foreign key can reference.
    bool fits_a_key(std::span<const std::string> names) const {
        if (dialect_ != SqlDialect::my_sql || types_ == nullptr) return true;
        std::size_t bytes = 0;
        for (const auto& name : names) {
            const auto type = std::ranges::find_if(
                *types_, [&](const auto& t) { return base::ascii_equal_ignoring_case(t.first, name); });
            if (type != types_->end()) bytes += mysql_key_bytes(type->second);
        }
        return bytes <= kMysqlKeyBytes;
    }

    // A key or index written for the table, by its columns in order: what a MySQL foreign key
    // may reference, and, when it is unique over every row, what PostgreSQL's and SQL Server's
    // may.
    void keyed(std::vector<std::string> columns, bool unique = true) {
        keyed_.push_back({std::move(columns), unique});
    }
    std::vector<WrittenKey> take_keyed() { return std::exchange(keyed_, {}); }

    // An expression that is one but calls or names what no plain value does, for the header.
    void not_value(std::string_view where, std::string_view what) {
        not_values_ += fmt::format("--   {}: {}\n", where, comment_text(what));
    }

    // A PostgreSQL serial column's default names the sequence the type makes: the column is
    // written as serial again, or as the other dialects' identity. A default drawing from a
    // sequence another table's serial makes (an inherited table's, Sakila's payment_p2007_01)
    // stays that default in PostgreSQL, so the numbers stay shared.
    void take_sequence(std::string_view where, std::string& type, std::string_view& fallback,
                       std::string_view& identity, bool own) {
        if (!base::ascii_lower(fallback).starts_with("nextval(")) return;
        if (dialect_ != SqlDialect::postgres) {
            if (!own) left_out(where, fmt::format("DEFAULT {}, a sequence shared with other tables, written as an "
                                                  "identity of its own", fallback));
            fallback = {};
            if (identity.empty()) identity = "by default";
            return;
        }
        if (!own) return;
        static constexpr std::pair<std::string_view, std::string_view> kSerials[] = {
            {"integer", "serial"}, {"int", "serial"}, {"int4", "serial"}, {"bigint", "bigserial"},
            {"int8", "bigserial"}, {"smallint", "smallserial"}, {"int2", "smallserial"}};
        const std::string lowered = base::ascii_lower(type);
        for (const auto& [plain, serial] : kSerials) {
            if (lowered != plain) continue;
            type = serial;
            fallback = {};
            return;
        }
    }

    // The clauses after the column's type and NOT NULL; a SQL Server computed column has no type,
    // so `line` is rewritten whole there.
    void column(const Column& column, std::string& line, std::string_view identity, std::string_view& fallback) {
        const std::string where = shown_where(*table_, column.name);
        if (const std::string_view generated = detail_of(column, model::kDetailGenerated); !generated.empty()) {
            fallback = {};
            const std::string computed = expression_for(generated, dialect_);
            if (!is_one_expression(generated, dialect_, false) || foreign_quotes(generated) ||
                foreign_syntax(computed, dialect_, source_))
                left_out(where, fmt::format("generated as {}", generated));
            else if (dialect_ != SqlDialect::snowflake && !is_value_expression(computed, dialect_, columns_))
                not_value(where, fmt::format("generated as {}", generated));
            else if (dialect_ == SqlDialect::postgres || dialect_ == SqlDialect::my_sql)
                line += fmt::format(" GENERATED ALWAYS AS ({}) STORED", computed);
            else if (dialect_ == SqlDialect::databricks)
                line += fmt::format(" GENERATED ALWAYS AS ({})", computed);
            else if (dialect_ == SqlDialect::sql_server)
                line = fmt::format("  {} AS ({}) PERSISTED", quote_identifier(dialect_, column.name), computed);
            else
                left_out(where, fmt::format("generated as {}", generated));
        }
        if (identity == "always" || identity == "by default" || identity == "yes") {
            const bool always = identity == "always";
            // Its own start and step, when they are two whole numbers.
            const auto steps = identity_steps(detail_of(column, model::kDetailIdentityOptions));
            switch (dialect_) {
            case SqlDialect::postgres:
            case SqlDialect::databricks:
                line += always ? " GENERATED ALWAYS AS IDENTITY" : " GENERATED BY DEFAULT AS IDENTITY";
                if (steps) line += fmt::format(" (START WITH {} INCREMENT BY {})", steps->first, steps->second);
                break;
            case SqlDialect::my_sql:
                line += " AUTO_INCREMENT";
                if (steps) left_out(where, fmt::format("identity START WITH {} INCREMENT BY {}", steps->first, steps->second));
                break;
            case SqlDialect::sql_server:
                line += steps ? fmt::format(" IDENTITY({},{})", steps->first, steps->second) : std::string(" IDENTITY(1,1)");
                break;
            case SqlDialect::snowflake:
                line += " AUTOINCREMENT";
                if (steps) line += fmt::format(" START {} INCREMENT {}", steps->first, steps->second);
                break;
            }
        }
        if (detail_of(column, model::kDetailUnique) == "yes") {
            if (dialect_ == SqlDialect::databricks) {
                left_out(where, "UNIQUE");
            } else if (!fits_a_key(std::array{std::string(column.name)})) {
                left_out(where, kTooLongForAKey);
            } else {
                line += " UNIQUE";
                keyed({std::string(column.name)});
            }
        }
        for (const auto check : model::constraint_lines(detail_of(column, model::kDetailCheck))) this->check(where, check);
    }

    void table(const DdlTable& of) {
        const std::string& name = shown_name(of);
        const model::BoxedTextMap* properties = of.properties;
        std::span<const Column> columns = of.columns;
        if (properties == nullptr) return;
        if (const auto found = properties->find(model::kSqlUnique); found != properties->end()) {
            for (const auto unique : model::constraint_lines(found->second)) {
                std::vector<std::string> names;
                for (const auto piece : model::constraint_columns(unique)) {
                    const bool known = std::ranges::any_of(
                        columns, [&](const Column& c) { return base::ascii_equal_ignoring_case(c.name, piece); });
                    if (!known) {
                        names.clear();
                        break;
                    }
                    names.push_back(quote_identifier(dialect_, written_name(of, piece)));
                }
                std::vector<std::string> pieces;
                for (const auto piece : model::constraint_columns(unique)) pieces.push_back(written_name(of, piece));
                if (names.empty() || dialect_ == SqlDialect::databricks) {
                    left_out(comment_text(name), fmt::format("UNIQUE ({})", unique));
                } else if (!fits_a_key(pieces)) {
                    left_out(comment_text(name), fmt::format("UNIQUE ({}), {}", unique, kTooLongForAKey));
                } else {
                    lines_.push_back(fmt::format("  UNIQUE ({})", fmt::join(names, ", ")));
                    keyed(std::move(pieces));
                }
            }
        }
        if (const auto found = properties->find(model::kSqlCheck); found != properties->end()) {
            for (const auto check : model::constraint_lines(found->second))
                this->check(comment_text(name), source_expression(of, check));
        }
        if (const auto found = properties->find(model::kSqlExclude); found != properties->end()) {
            for (const auto exclude : model::constraint_lines(found->second)) {
                if (dialect_ == SqlDialect::postgres && is_one_expression(exclude, dialect_, false))
                    lines_.push_back(fmt::format("  {}", exclude));
                else
                    left_out(comment_text(name), exclude);
            }
        }
    }

    // What the statements cannot hold, for the header's list.
    void leave_out(std::string_view where, std::string_view what) { left_out(where, what); }

    // MySQL's ON UPDATE CURRENT_TIMESTAMP: MySQL's alone.
    void on_update(const Column& column, std::string& line) {
        const std::string_view action = detail_of(column, model::kDetailOnUpdate);
        if (action.empty()) return;
        const std::string where = shown_where(*table_, column.name);
        if (dialect_ == SqlDialect::my_sql && is_one_expression(action, dialect_, false) &&
            !foreign_syntax(action, dialect_, source_))
            line += fmt::format(" ON UPDATE {}", action);
        else
            left_out(where, fmt::format("ON UPDATE {}", action));
    }

    // A MySQL column's character set and collation where they are not its table's.
    void character_set(const Column& column, std::string& line, const model::BoxedTextMap* properties) {
        const std::string_view charset = detail_of(column, model::kDetailCharset);
        const std::string_view collation = detail_of(column, model::kDetailCollation);
        if (charset.empty() && collation.empty()) return;
        const auto table_value = [&](std::string_view key) {
            if (properties == nullptr) return std::string_view{};
            const auto found = properties->find(key);
            return found == properties->end() ? std::string_view{} : std::string_view(found->second);
        };
        if (collation == table_value(model::kSqlCollation) && (charset.empty() || charset == table_value(model::kSqlCharset)))
            return;
        // PostgreSQL's collations are names of its own ("C", "POSIX", "en-x-icu"), quoted where
        // their case or a dash needs it; pg_dump writes them in pg_catalog.
        if (dialect_ == SqlDialect::postgres && charset.empty()) {
            std::string_view name = collation;
            if (base::ascii_lower(name).starts_with("pg_catalog.")) name.remove_prefix(11);
            const bool quoted = name.size() > 2 && name.front() == '"' && name.back() == '"' &&
                                name.substr(1, name.size() - 2).find('"') == std::string_view::npos &&
                                !breaks_a_line(name);
            if (quoted || (!name.empty() && plain_word(name))) {
                line += fmt::format(" COLLATE {}", name);
                return;
            }
        }
        if (dialect_ != SqlDialect::my_sql || !plain_word(charset) || !plain_word(collation)) {
            left_out(shown_where(*table_, column.name), fmt::format("CHARACTER SET {} COLLATE {}", charset, collation));
            return;
        }
        if (!charset.empty()) line += fmt::format(" CHARACTER SET {}", charset);
        if (!collation.empty()) line += fmt::format(" COLLATE {}", collation);
    }

    // A MySQL table's DEFAULT CHARSET and COLLATE, after its closing bracket.
    std::string table_options(const std::string& table, const model::BoxedTextMap* properties) {
        if (properties == nullptr) return {};
        const auto value = [&](std::string_view key) {
            const auto found = properties->find(key);
            return found == properties->end() ? std::string_view{} : std::string_view(found->second);
        };
        const std::string_view charset = value(model::kSqlCharset);
        const std::string_view collation = value(model::kSqlCollation);
        if (charset.empty() && collation.empty()) return {};
        if (dialect_ != SqlDialect::my_sql || !plain_word(charset) || !plain_word(collation)) {
            left_out(comment_text(table), fmt::format("DEFAULT CHARSET={} COLLATE={}", charset, collation));
            return {};
        }
        std::string out;
        if (!charset.empty()) out += fmt::format(" DEFAULT CHARSET={}", charset);
        if (!collation.empty()) out += fmt::format(" COLLATE={}", collation);
        return out;
    }

    // ON DELETE and ON UPDATE of a foreign key, where the dialect has the action.
    std::string actions(std::string_view where, const model::BoxedTextMap& properties) {
        std::string out;
        for (const auto& [key, word] : {std::pair{model::kSqlOnDelete, "ON DELETE"}, std::pair{model::kSqlOnUpdate, "ON UPDATE"}}) {
            const auto found = properties.find(key);
            if (found == properties.end() || found->second.empty()) continue;
            const std::string action = base::to_upper(base::trim_white_space(found->second));
            const bool known = action == "CASCADE" || action == "SET NULL" || action == "SET DEFAULT" ||
                               action == "RESTRICT" || action == "NO ACTION";
            const bool has = known && (dialect_ == SqlDialect::postgres ||
                                       (dialect_ == SqlDialect::my_sql && action != "SET DEFAULT") ||
                                       (dialect_ == SqlDialect::sql_server && action != "RESTRICT"));
            if (has) out += fmt::format(" {} {}", word, action);
            else left_out(where, fmt::format("{} {}", word, comment_text(found->second)));
        }
        return out;
    }

    // The table's constraint lines gathered so far, handed over once its columns are written.
    std::vector<std::string> take_lines() { return std::exchange(lines_, {}); }

    // SQL Server's [bracketed] names in an expression read from its script, which no other
    // dialect reads as names. A script of PostgreSQL's or MySQL's has none, and a bracket inside
    // a string or a quoted name is a character of it.
    [[nodiscard]] bool foreign_quotes(std::string_view expression) const {
        if (dialect_ == SqlDialect::sql_server || source_ == "postgres" || source_ == "my_sql") return false;
        for (std::size_t at = 0; at < expression.size(); ++at) {
            const char c = expression[at];
            if (c == '\'' || c == '"' || c == '`') {
                // A doubled quote closes and opens again, which the walk reads the same.
                const auto end = expression.find(c, at + 1);
                if (end == std::string_view::npos) break;
                at = end;
                continue;
            }
            if (c != '[') continue;
            const char next = at + 1 < expression.size() ? expression[at + 1] : '\0';
            // PostgreSQL's own ARRAY[..] holds values, not a name.
            const bool array = dialect_ == SqlDialect::postgres && at >= 5 &&
                               base::ascii_equal_ignoring_case(expression.substr(at - 5, 5), "array") &&
                               (at == 5 || !is_word_char(expression[at - 6]));
            if (array) continue;
            if ((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || next == '_') return true;
        }
        return false;
    }

    // The CHECKs whose LIKE patterns hold a set in brackets, from a source that does not say its
    // server: a set of characters if T-SQL wrote them, the characters themselves otherwise.
    [[nodiscard]] const std::string& unsure() const { return unsure_; }

private:
    void check(std::string_view where, std::string_view check) {
        const std::string written = expression_for(check, dialect_);
        // The whole line is written as it stands, so a break after the keyword counts too.
        const bool shaped = base::ascii_lower(check).starts_with("check") && !breaks_a_line(check) &&
                            is_one_expression(base::trim_white_space(check.substr(5)), dialect_, false) &&
                            !foreign_quotes(check);
        const bool foreign = foreign_syntax(written, dialect_, source_);
        const bool whole = shaped && !foreign;
        // Foreign only for a pattern's set, which a script of PostgreSQL's or MySQL's would not be.
        const bool unsure = shaped && foreign && source_.empty() && dialect_ != SqlDialect::snowflake &&
                            dialect_ != SqlDialect::databricks && !foreign_syntax(written, dialect_, "postgres");
        if (unsure)
            unsure_ += fmt::format("--   {}: {}\n", where, comment_text(check));
        else if (!whole || dialect_ == SqlDialect::snowflake || dialect_ == SqlDialect::databricks)
            left_out(where, check);
        else if (!is_value_expression(base::trim_white_space(std::string_view(written).substr(5)), dialect_, columns_))
            not_value(where, check);
        else
            lines_.push_back(fmt::format("  {}", written));
    }

    void left_out(std::string_view where, std::string_view what) {
        left_out_ += fmt::format("--   {}: {}\n", where, comment_text(what));
    }

    SqlDialect dialect_;
    const DdlTable* table_ = nullptr;
    std::string_view source_;
    std::string& left_out_;
    std::string& not_values_;
    std::span<const Column> columns_;
    std::vector<std::string> lines_;
    const std::vector<std::pair<std::string_view, std::string>>* types_ = nullptr;
    std::vector<WrittenKey> keyed_;
    std::string unsure_;
};

// PostgreSQL names a table or an index once in its schema, where MySQL and SQL Server name an
// index once in its table (the employees sample's dept_emp and dept_manager each have an index
// dept_no): an index whose name its schema already holds is written as its table's name, "_" and
// its own, and the header names it.
class SchemaRelations {
public:
    explicit SchemaRelations(std::span<const DdlTable> tables) {
        // Each table, and the index of its primary key, which takes its constraint's name.
        for (const DdlTable& table : tables) {
            taken_.insert(key(table, own_name(table)));
            taken_.insert(key(table, fmt::format("pk_{}", base::ascii_lower(own_name(table)))));
        }
    }

    // The name to write the index under instead of its own, or empty to keep its own.
    std::string index_name(const DdlTable& table, std::string_view definition) {
        const auto index = read_index_definition(definition);
        if (!index) return {};
        const std::string own(unquoted_last_part(index->name));
        if (taken_.insert(key(table, own)).second) return {};
        std::string name = fmt::format("{}_{}", own_name(table), own);
        for (int n = 2; !taken_.insert(key(table, name)).second; ++n)
            name = fmt::format("{}_{}_{}", own_name(table), own, n);
        return name;
    }

    void renamed(const DdlTable& table, std::string_view definition, std::string_view name) {
        const auto index = read_index_definition(definition);
        said_ += fmt::format("--   {}: {} as {}\n", comment_text(shown_name(table)),
                             comment_text(index ? unquoted_last_part(index->name) : definition), comment_text(name));
    }

    [[nodiscard]] const std::string& said() const { return said_; }

private:
    static std::string key(const DdlTable& table, std::string_view name) {
        std::string out;
        for (std::size_t i = 0; i + 1 < table.path.size(); ++i)
            out += database_column_name(SqlDialect::postgres, table.path[i]) + ".";
        return out + database_column_name(SqlDialect::postgres, name);
    }

    std::set<std::string> taken_;
    std::string said_;
};

// An index read from PostgreSQL, for the dialect: as it was for PostgreSQL on the table's path
// (without ONLY, so a partitioned table's partitions get it too); for MySQL and SQL Server when it
// is a plain B-tree over columns MySQL can index whole. None for what the dialect cannot write.
// `renamed`, when not empty, is the name the index is written under instead of its own.
std::optional<std::string> index_statement(SqlDialect dialect, const std::string& path, std::string_view definition,
                                           std::span<const std::pair<std::string_view, std::string>> types,
                                           std::string_view renamed) {
    const auto index = read_index_definition(definition);
    if (!index || !is_one_expression(fmt::format("({})", index->keys), dialect, false) ||
        (!index->tail.empty() && !is_one_expression(index->tail, dialect, false)))
        return std::nullopt;
    const std::string name = quote_identifier(dialect, renamed.empty() ? unquoted_last_part(index->name) : renamed);
    const std::string_view unique = index->unique ? "UNIQUE " : "";
    // PostgreSQL's own access methods (and bloom's); a MySQL FULLTEXT index is none of them.
    static constexpr std::string_view kPostgresMethods[] = {"btree", "hash", "gist", "gin", "spgist", "brin", "bloom"};
    if (dialect == SqlDialect::postgres) {
        if (std::ranges::find(kPostgresMethods, index->method) == std::end(kPostgresMethods)) return std::nullopt;
        return fmt::format("CREATE {}INDEX {} ON {} USING {} ({}){}{};\n", unique, name, path, index->method, index->keys,
                           index->tail.empty() ? "" : " ", index->tail);
    }
    // MySQL's FULLTEXT and SPATIAL indexes take their columns whole, text ones too.
    const bool whole_text = dialect == SqlDialect::my_sql && (index->method == "fulltext" || index->method == "spatial");
    if ((dialect != SqlDialect::my_sql && dialect != SqlDialect::sql_server) ||
        (index->method != "btree" && index->method != "hash" && !whole_text) ||
        (dialect == SqlDialect::sql_server && index->method != "btree") || index->columns.empty() || !index->tail.empty())
        return std::nullopt;
    std::vector<std::string> columns;
    for (const auto& column : index->columns) {
        const auto type = std::ranges::find_if(types, [&](const auto& t) { return t.first == column; });
        if (type == types.end()) return std::nullopt;
        // MySQL indexes a text or a blob only by a prefix, which the catalogue did not give.
        const std::string lowered = base::ascii_lower(type->second);
        if (dialect == SqlDialect::my_sql && !whole_text &&
            (lowered.find("text") != std::string::npos || lowered.find("blob") != std::string::npos || lowered == "json"))
            return std::nullopt;
        if (dialect == SqlDialect::sql_server && lowered.find("(max)") != std::string::npos) return std::nullopt;
        columns.push_back(quote_identifier(dialect, column));
    }
    const std::string_view kind = whole_text ? (index->method == "fulltext" ? "FULLTEXT " : "SPATIAL ") : unique;
    return fmt::format("CREATE {}INDEX {} ON {} ({});\n", kind, name, path, fmt::join(columns, ", "));
}

// Parents first: each time the first table in model order whose keys all point at tables already
// written (or at itself), and when a cycle leaves none ready, the first table left. The ready
// tables wait in a queue by position, and a table is told when its last parent is written, so
// a model listing tables before the ones they reference is ordered in n log n, not by scanning
// the whole list again for every table.
std::vector<std::size_t>
parents_first(const std::vector<DdlTable>& tables, const std::unordered_map<std::string_view, std::size_t>& table_at,
              const std::unordered_map<std::string_view, std::vector<std::string_view>>& targets_of) {
    const std::size_t n = tables.size();
    std::vector<std::size_t> parents_left(n, 0);
    std::vector<std::vector<std::size_t>> children(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto targets = targets_of.find(tables[i].id);
        if (targets == targets_of.end()) continue;
        for (std::string_view target : targets->second) {
            if (target == tables[i].id) continue;
            ++parents_left[i];
            children[table_at.at(target)].push_back(i);
        }
    }
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < n; ++i)
        if (parents_left[i] == 0) ready.push(i);
    std::vector<bool> done(n, false);
    std::vector<std::size_t> order;
    order.reserve(n);
    std::size_t first_left = 0;
    while (order.size() < n) {
        while (!ready.empty() && done[ready.top()]) ready.pop();
        while (done[first_left]) ++first_left;
        const std::size_t pick = ready.empty() ? first_left : ready.top();
        done[pick] = true;
        order.push_back(pick);
        for (std::size_t child : children[pick])
            if (--parents_left[child] == 0 && !done[child]) ready.push(child);
    }
    return order;
}

} // namespace

model::CoreResult<std::string> generate_ddl(const Model& model, std::span<const std::string> ids, SqlDialect dialect) {
    const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
    std::unordered_map<std::string_view, const model::Element*> by_id;
    for (const auto& element : model.elements) by_id.try_emplace(element->id, element.get());

    std::vector<const model::Element*> candidates;
    std::unordered_set<std::string_view> candidate_ids;
    std::vector<std::string> views;
    std::unordered_set<std::string_view> view_ids;
    for (const auto& element : model.elements) {
        const bool kind = element->kind == ElementKind::dataset || element->kind == ElementKind::table ||
                          element->kind == ElementKind::entity;
        if (!kind || element->columns.empty()) continue;
        // A partition comes with its table, and a partition of a partition with its table's table:
        // it holds that table's rows.
        bool partition_of_wanted = false;
        std::set<std::string_view> climbed;
        for (auto up = element->parent; up && !partition_of_wanted && climbed.insert(*up).second;) {
            const auto found = by_id.find(*up);
            if (found == by_id.end() || found->second->kind != ElementKind::table) break;
            partition_of_wanted = wanted.contains(*up);
            up = found->second->parent;
        }
        if (!wanted.empty() && !wanted.contains(element->id) && !partition_of_wanted) continue;
        if (is_database_view(*element)) {
            // Each once, by its qualified name: two schemas may hold views of one name.
            std::string view = comment_text(fmt::format("{}", fmt::join(stored_table(model, *element, dialect, by_id).path, ".")));
            if (std::ranges::find(views, view) == views.end()) views.push_back(std::move(view));
            view_ids.insert(element->id);
            continue;
        }
        candidates.push_back(element.get());
        candidate_ids.insert(element->id);
    }
    // A scope (a view's tables) leaves out the database views of its tables' schemas and databases
    // too: they are named with the others, not dropped without a word.
    if (!wanted.empty()) {
        std::unordered_set<std::string_view> places; // the tables' schemas and those schemas' databases
        for (const model::Element* table : candidates) {
            if (!table->parent) continue;
            places.insert(*table->parent);
            const auto schema = by_id.find(*table->parent);
            if (schema != by_id.end() && schema->second->kind == ElementKind::schema && schema->second->parent)
                places.insert(*schema->second->parent);
        }
        const auto beside = [&](const model::Element& view) {
            if (!view.parent) return false;
            if (places.contains(*view.parent)) return true;
            const auto schema = by_id.find(*view.parent);
            return schema != by_id.end() && schema->second->parent && places.contains(*schema->second->parent);
        };
        for (const auto& element : model.elements) {
            if (element->kind != ElementKind::table || element->columns.empty() || !is_database_view(*element) ||
                view_ids.contains(element->id) || !beside(*element))
                continue;
            std::string view = comment_text(fmt::format("{}", fmt::join(stored_table(model, *element, dialect, by_id).path, ".")));
            if (std::ranges::find(views, view) == views.end()) views.push_back(std::move(view));
        }
    }
    std::unordered_map<std::string_view, std::string_view> implemented_by; // entity -> first implementing element
    for (const auto& line : model.relationships) {
        if (line->kind == model::RelKind::implements) implemented_by.try_emplace(line->target, line->source);
    }

    const NamingSettings settings = read_naming_settings(model);
    std::vector<DdlTable> tables;
    // No server takes an empty name (PostgreSQL: "zero-length delimited identifier"), so a table
    // without one is left out by its id, where its CREATE TABLE would stop the script.
    std::vector<std::string> unnamed;
    for (const model::Element* element : candidates) {
        if (element->kind == ElementKind::entity) {
            const auto by = implemented_by.find(element->id);
            // An entity of a view stays that view.
            if (by != implemented_by.end() && (candidate_ids.contains(by->second) || view_ids.contains(by->second)))
                continue;
            tables.push_back(entity_table(*element, settings));
        } else {
            tables.push_back(stored_table(model, *element, dialect, by_id));
        }
        if (own_name(tables.back()).empty()) {
            unnamed.push_back(comment_text(element->id));
            tables.pop_back();
        }
    }
    if (tables.empty())
        return std::unexpected(model::CoreError::invalid("no tables or entities with columns to generate DDL for"));

    // A name or description no line of SQL can hold as it is: written with blanks, and said so.
    const bool blanked = std::ranges::any_of(tables, [](const DdlTable& table) {
        return std::ranges::any_of(table.path, breaks_a_line) || breaks_a_line(table.description) ||
               std::ranges::any_of(table.columns, [](const Column& column) {
                   return breaks_a_line(column.name) || breaks_a_line(column.description);
               });
    });
    // A partition whose table is written is written as PARTITION OF it where the dialect has
    // partitions and its bounds were read; elsewhere its rows belong in its table, and it is
    // named instead. A partition written without its table is a table of its own.
    std::vector<std::string> partitions_left_out;
    {
        std::unordered_map<std::string, std::string> written; // id -> qualified name
        for (const DdlTable& table : tables) written.emplace(table.id, fmt::format("{}", fmt::join(table.path, ".")));
        std::erase_if(tables, [&](DdlTable& table) {
            if (table.partition_of.empty()) return false;
            const auto whole = written.find(table.partition_of);
            if (whole == written.end()) {
                table.partition_of.clear();
                return false;
            }
            if (dialect == SqlDialect::postgres && partition_clause(property_of(table, model::kSqlPartitionBound),
                                                                    {"for values ", "default"}))
                return false;
            partitions_left_out.push_back(
                comment_text(fmt::format("{} (of {})", fmt::join(table.path, "."), whole->second)));
            return true;
        });
    }

    std::unordered_map<std::string_view, std::size_t> table_at;
    for (std::size_t i = 0; i < tables.size(); ++i) table_at.try_emplace(tables[i].id, i);
    // Self-references are foreign keys too (an employee's manager).
    std::vector<const model::Relationship*> foreign_keys;
    std::unordered_map<std::string_view, std::vector<std::string_view>> targets_of;
    for (const auto& line : model.relationships) {
        if (line->kind != model::RelKind::references || !table_at.contains(line->source) ||
            !table_at.contains(line->target))
            continue;
        foreign_keys.push_back(line.get());
        targets_of[line->source].push_back(line->target);
    }

    // A partition after its table, an inheriting table after its parent, and a table drawing
    // from another table's serial sequence after that table.
    // A sequence drawn from by one column is that column's serial, whatever its name; one shared
    // by several is made by the serial whose name it bears, or by a statement of its own.
    std::unordered_map<std::string, std::size_t> sequence_users;
    std::unordered_map<std::string, std::string_view> serial_owner;
    for (const DdlTable& table : tables) {
        for (const Column& column : table.columns) {
            const auto sequence = nextval_sequence(detail_of(column, model::kDetailDefault));
            if (!sequence) continue;
            ++sequence_users[*sequence];
            if (unquoted_last_part(*sequence) == serial_sequence(own_name(table), column.name))
                serial_owner.try_emplace(*sequence, table.id);
        }
    }
    const auto own_sequence = [&](const DdlTable& table, const Column& column) {
        const auto sequence = nextval_sequence(detail_of(column, model::kDetailDefault));
        if (!sequence || sequence_users[*sequence] < 2) return true;
        const auto owner = serial_owner.find(*sequence);
        return owner != serial_owner.end() && owner->second == table.id &&
               unquoted_last_part(*sequence) == serial_sequence(own_name(table), column.name);
    };
    std::vector<std::string> sequences;
    for (const DdlTable& table : tables) {
        if (!table.partition_of.empty()) targets_of[table.id].push_back(table.partition_of);
        if (const auto parent = property_of(table, model::kSqlInherits); !parent.empty() && table_at.contains(parent))
            targets_of[table.id].push_back(table_at.find(parent)->first);
        for (const Column& column : table.columns) {
            if (own_sequence(table, column)) continue;
            const auto sequence = *nextval_sequence(detail_of(column, model::kDetailDefault));
            if (const auto owner = serial_owner.find(sequence); owner != serial_owner.end())
                targets_of[table.id].push_back(owner->second);
            else if (std::ranges::find(sequences, sequence) == sequences.end())
                sequences.push_back(sequence);
        }
    }
    const std::vector<std::size_t> order = parents_first(tables, table_at, targets_of);

    std::string out;
    // Said in the header once every table is written: the types the mapping changed, and the
    // types the script takes to exist already.
    std::string changed_types;
    std::vector<std::string> expected_types;
    std::string left_out;
    std::string not_values;
    Constraints constraints(dialect, left_out, not_values);

    std::vector<std::vector<std::string>> schemas;
    for (std::size_t i : order) {
        const auto& path = tables[i].path;
        if (path.size() < 2) continue;
        std::vector<std::string> schema(path.begin(), path.end() - 1);
        if (std::ranges::find(schemas, schema) == schemas.end()) schemas.push_back(std::move(schema));
    }
    for (const auto& schema : schemas) {
        const std::string quoted = quoted_path(dialect, schema);
        if (dialect == SqlDialect::sql_server)
            out += fmt::format("IF SCHEMA_ID(N'{}') IS NULL EXEC(N'CREATE SCHEMA {}');\n", literal(schema.back(), dialect),
                               literal(quoted, dialect));
        else
            out += fmt::format("CREATE SCHEMA IF NOT EXISTS {};\n", quoted);
    }
    if (!schemas.empty()) out += "\n";

    // A column's type as the script writes it. A dialect without types of a script's own writes
    // the type an alias stands for.
    const auto written_type = [&](const DdlTable& table, const Column& column) {
        const std::string_view alias_of = detail_of(column, model::kDetailBaseType);
        const bool own_types = dialect == SqlDialect::postgres || dialect == SqlDialect::sql_server;
        const std::string_view stored =
            base::trim_white_space(!own_types && !alias_of.empty() ? alias_of : std::string_view(column.data_type));
        const bool kept = !table.from_entity && dialect_has_type(dialect, base::ascii_lower(stored));
        std::string type = kept ? std::string(stored) : map_logical_type(stored, dialect);
        if (dialect == SqlDialect::postgres && !table.from_entity) type = postgres_spelling(type);
        if (dialect == SqlDialect::my_sql && !table.from_entity) type = my_sql_spelling(type);
        // MySQL's YEAR (1901 to 2155, and 0) is a type of MySQL's alone; elsewhere "year" may
        // name a type of the script's own (Sakila's PostgreSQL domain), so only a MySQL table's.
        if (dialect != SqlDialect::my_sql && table.source == "my_sql" && mysql_year(type)) type = "smallint";
        return type;
    };
    // The enums and domains the tables' columns use, each once, the types they are made of first;
    // a SQL Server alias type (sp_addtype id, 'varchar(11)') as a domain over the type it stands for.
    std::vector<std::string> defined_types;
    if (dialect == SqlDialect::postgres) {
        std::string made;
        for (std::size_t i : order) {
            for (const Column& column : tables[i].columns) {
                const std::string_view alias_of = detail_of(column, model::kDetailBaseType);
                if (alias_of.empty() || tables[i].from_entity) continue;
                const std::string name = written_type(tables[i], column);
                std::string key = type_key(name);
                if (postgres_built_in(postgres_type_base(name)) ||
                    std::ranges::find(defined_types, key) != defined_types.end())
                    continue;
                const std::string base = postgres_spelling(map_logical_type(base::trim_white_space(alias_of), dialect));
                if (!is_one_expression(name, dialect, true) || !is_one_expression(base, dialect, true) ||
                    !postgres_built_in(postgres_type_base(base)))
                    continue;
                made += fmt::format("CREATE DOMAIN {} AS {};\n", name, base);
                defined_types.push_back(std::move(key));
            }
        }
        for (std::size_t i : order) {
            for (const auto line : model::constraint_lines(property_of(tables[i], model::kSqlTypes))) {
                const auto type = read_type_definition(line);
                if (!type) continue;
                std::string key = type_key(type->name);
                if (std::ranges::find(defined_types, key) != defined_types.end()) continue;
                if (auto statement = type_statement(*type)) {
                    made += *statement + "\n";
                    defined_types.push_back(std::move(key));
                } else {
                    constraints.leave_out(fmt::format("type {}", comment_text(type->name)), line);
                }
            }
        }
        if (!made.empty()) out += type_schemas(made, schemas) + made + "\n";
    }

    for (const auto& sequence : sequences) {
        if (dialect == SqlDialect::postgres) out += fmt::format("CREATE SEQUENCE IF NOT EXISTS {};\n", sequence);
    }
    if (dialect == SqlDialect::postgres && !sequences.empty()) out += "\n";

    std::vector<std::string_view> extensions;
    const auto note_extension = [&](std::string_view extension) {
        if (std::ranges::find(extensions, extension) == extensions.end()) extensions.push_back(extension);
    };
    std::string indexes;
    SchemaRelations relations(tables);
    std::string descriptions;
    std::map<std::string_view, std::vector<WrittenKey>> keyed_of;
    for (std::size_t i : order) {
        const DdlTable& table = tables[i];
        const std::string path = quoted_path(dialect, table.path);
        std::vector<std::string> lines;
        std::string warnings;
        std::vector<std::string> keys;
        // Each column by the name the database keeps for it: `id` and `ID` are one column there.
        std::vector<std::string> written_columns;
        constraints.set_columns(table.columns);
        constraints.set_table(table);
        std::vector<std::pair<std::string_view, std::string>> written_types;
        constraints.set_types(written_types);
        if (table.unnamed_columns > 0)
            warnings += fmt::format("-- {}: {} column(s) without a name left out, as no server takes an empty name\n",
                                    comment_text(shown_name(table)), table.unnamed_columns);
        for (const Column& column : table.columns) {
            // A second column of one name would stop the CREATE TABLE and name its key twice.
            std::string kept_name = database_column_name(dialect, column.name);
            if (std::ranges::find(written_columns, kept_name) != written_columns.end()) {
                warnings +=
                    fmt::format("-- {}.{}: a second column of this name is left out\n", comment_text(shown_name(table)),
                                comment_text(shown_column(table, column.name)));
                continue;
            }
            written_columns.push_back(std::move(kept_name));
            std::string type = written_type(table, column);
            const std::string_view alias_of = detail_of(column, model::kDetailBaseType);
            const bool own_types = dialect == SqlDialect::postgres || dialect == SqlDialect::sql_server;
            const std::string_view stored =
                base::trim_white_space(!own_types && !alias_of.empty() ? alias_of : std::string_view(column.data_type));
            const std::string_view declared = base::trim_white_space(column.data_type);
            if (!table.from_entity && !base::ascii_equal_ignoring_case(type, declared))
                changed_types +=
                    fmt::format("--   {}.{}: {} as {}\n", comment_text(shown_name(table)),
                                comment_text(shown_column(table, column.name)),
                                declared.empty() ? std::string("no type") : comment_text(declared), comment_text(type));
            if (!is_one_expression(type, dialect, true)) {
                type = map_logical_type(infer_logical_type(stored), dialect);
                warnings += fmt::format("-- {}.{}: type written as {}, as the stored type is not one plain type\n",
                                        comment_text(shown_name(table)), comment_text(shown_column(table, column.name)),
                                        comment_text(type));
            }
            if (dialect == SqlDialect::postgres) {
                std::string type_name = postgres_type_base(type);
                if (!postgres_built_in(type_name) &&
                    std::ranges::find(defined_types, type_key(type_name)) == defined_types.end() &&
                    std::ranges::find(expected_types, type_name) == expected_types.end())
                    expected_types.push_back(std::move(type_name));
            }
            std::string_view fallback = detail_of(column, model::kDetailDefault);
            std::string_view identity = detail_of(column, model::kDetailIdentity);
            constraints.take_sequence(shown_where(table, column.name), type, fallback, identity,
                                      own_sequence(table, column));
            if (dialect == SqlDialect::postgres) {
                for (const auto extension : extensions_used(type)) note_extension(extension);
                for (const auto extension : extensions_used(fallback)) note_extension(extension);
            }
            written_types.emplace_back(column.name, type);
            std::string line = fmt::format("  {} {}", quote_identifier(dialect, column.name), type);
            constraints.character_set(column, line, table.properties);
            if (!column.nullable || is_key(column)) line += " NOT NULL";
            constraints.column(column, line, identity, fallback);
            constraints.on_update(column, line);
            const std::string written_default = expression_for(fallback, dialect);
            if (!fallback.empty() &&
                (foreign_syntax(written_default, dialect, table.source) || constraints.foreign_quotes(fallback))) {
                constraints.leave_out(shown_where(table, column.name), fmt::format("DEFAULT {}", fallback));
            } else if (!fallback.empty()) {
                if (is_value_expression(written_default, dialect, table.columns))
                    line += fmt::format(" DEFAULT {}", written_default);
                else if (is_one_expression(fallback, dialect, false))
                    constraints.not_value(shown_where(table, column.name), fmt::format("DEFAULT {}", fallback));
                else
                    warnings +=
                        fmt::format("-- {}.{}: DEFAULT left out, as it is not one plain expression\n",
                                    comment_text(shown_name(table)), comment_text(shown_column(table, column.name)));
            }
            if (!column.description.empty()) {
                if (dialect == SqlDialect::snowflake || dialect == SqlDialect::databricks || dialect == SqlDialect::my_sql)
                    line += fmt::format(" COMMENT '{}'", literal(column.description, dialect));
                else if (dialect == SqlDialect::postgres)
                    descriptions += fmt::format("COMMENT ON COLUMN {}.{} IS '{}';\n", path,
                                                quote_identifier(dialect, column.name), literal(column.description, dialect));
                else
                    descriptions += fmt::format(
                        "EXEC sp_addextendedproperty N'MS_Description', N'{}', N'SCHEMA', N'{}', N'TABLE', N'{}', "
                        "N'COLUMN', N'{}';\n",
                        literal(column.description, dialect),
                        literal(table.path.size() > 1 ? table.path[table.path.size() - 2] : "dbo", dialect),
                        literal(own_name(table), dialect), literal(column.name, dialect));
            }
            lines.push_back(std::move(line));
        }
        std::vector<std::string> key_names;
        std::vector<std::string> key_columns;
        for (const std::size_t at : model::key_column_order(table.columns)) {
            std::string kept_name = database_column_name(dialect, table.columns[at].name);
            if (std::ranges::find(key_names, kept_name) != key_names.end()) continue;
            key_names.push_back(std::move(kept_name));
            keys.push_back(quote_identifier(dialect, table.columns[at].name));
            key_columns.emplace_back(table.columns[at].name);
        }
        if (!keys.empty() && !constraints.fits_a_key(key_columns)) {
            constraints.leave_out(comment_text(shown_name(table)),
                                  fmt::format("PRIMARY KEY ({}), {}", fmt::join(key_columns, ", "), kTooLongForAKey));
            keys.clear();
        }
        if (!keys.empty()) {
            lines.push_back(fmt::format("  CONSTRAINT {} PRIMARY KEY ({})",
                                        quote_identifier(dialect, fmt::format("pk_{}", base::ascii_lower(own_name(table)))),
                                        fmt::join(keys, ", ")));
            constraints.keyed(std::move(key_columns));
        }
        // MySQL takes an AUTO_INCREMENT column only as the first column of a key: one that is
        // the second of its table's key (SQL Server's order detail lines) gets a key of its own.
        if (dialect == SqlDialect::my_sql) {
            for (const Column& column : table.columns) {
                const std::string_view identity = detail_of(column, model::kDetailIdentity);
                if (identity.empty() || !detail_of(column, model::kDetailGenerated).empty()) continue;
                if (!keys.empty() && keys.front() == quote_identifier(dialect, column.name)) continue;
                lines.push_back(fmt::format("  KEY ({})", quote_identifier(dialect, column.name)));
                constraints.keyed({std::string(column.name)}, false);
            }
        }
        constraints.table(table);
        for (auto& constraint : constraints.take_lines()) lines.push_back(std::move(constraint));
        out += warnings;
        if (!table.partition_of.empty()) {
            // Its columns, keys and checks are its table's.
            out += fmt::format("CREATE TABLE {} PARTITION OF {} {}", path,
                               quoted_path(dialect, tables[table_at.at(table.partition_of)].path),
                               property_of(table, model::kSqlPartitionBound));
            // A partition split again (a HASH level under a RANGE one) says so, or its own
            // partitions have nothing to attach to.
            if (const auto split = property_of(table, model::kSqlPartitionBy);
                !split.empty() && partition_clause(split, {"range ", "range(", "list ", "list(", "hash ", "hash("}))
                out += fmt::format("\nPARTITION BY {}", split);
        } else {
            out += fmt::format("CREATE TABLE {} (\n{}\n)", path, fmt::join(lines, ",\n"));
            if (const auto parent = property_of(table, model::kSqlInherits); !parent.empty()) {
                const auto written = table_at.find(parent);
                if (written != table_at.end() && dialect == SqlDialect::postgres)
                    out += fmt::format("\nINHERITS ({})", quoted_path(dialect, tables[written->second].path));
                else
                    constraints.leave_out(
                        comment_text(shown_name(table)),
                        written != table_at.end()
                            ? fmt::format("INHERITS ({})", fmt::join(tables[written->second].path, "."))
                            : std::string("INHERITS, as its parent table is not written"));
            }
            if (const auto split = property_of(table, model::kSqlPartitionBy); !split.empty()) {
                if (dialect == SqlDialect::postgres && partition_clause(split, {"range ", "range(", "list ", "list(", "hash ", "hash("}))
                    out += fmt::format("\nPARTITION BY {}", split);
                else constraints.leave_out(comment_text(shown_name(table)), fmt::format("PARTITION BY {}", split));
            }
        }
        if (dialect == SqlDialect::postgres) {
            for (const auto exclusion : model::constraint_lines(property_of(table, model::kSqlExclude)))
                for (const auto extension : extensions_used(exclusion)) note_extension(extension);
        }
        for (const auto definition : model::constraint_lines(property_of(table, model::kSqlIndexes))) {
            const std::string written = with_folded_names(table, definition);
            const std::string renamed = dialect == SqlDialect::postgres ? relations.index_name(table, written) : "";
            if (auto statement = index_statement(dialect, path, written, written_types, renamed)) {
                if (!renamed.empty()) relations.renamed(table, written, renamed);
                for (const auto extension : extensions_used(definition)) note_extension(extension);
                indexes += *statement;
                // A partial unique index holds only some rows unique, which no foreign key can lean on.
                if (const auto index = read_index_definition(definition))
                    constraints.keyed({index->columns.begin(), index->columns.end()},
                                      index->unique && !holds_where(index->tail));
            } else {
                constraints.leave_out(comment_text(shown_name(table)), definition);
            }
        }
        out += constraints.table_options(shown_name(table), table.properties);
        keyed_of.emplace(table.id, constraints.take_keyed());
        if (!table.description.empty()) {
            if (dialect == SqlDialect::snowflake || dialect == SqlDialect::my_sql)
                out += fmt::format("\nCOMMENT = '{}'", literal(table.description, dialect));
            else if (dialect == SqlDialect::databricks)
                out += fmt::format("\nCOMMENT '{}'", literal(table.description, dialect));
            else if (dialect == SqlDialect::postgres)
                descriptions += fmt::format("COMMENT ON TABLE {} IS '{}';\n", path, literal(table.description, dialect));
            else
                descriptions += fmt::format(
                    "EXEC sp_addextendedproperty N'MS_Description', N'{}', N'SCHEMA', N'{}', N'TABLE', N'{}';\n",
                    literal(table.description, dialect),
                    literal(table.path.size() > 1 ? table.path[table.path.size() - 2] : "dbo", dialect),
                    literal(own_name(table), dialect));
        }
        out += ";\n\n";
    }

    if (!indexes.empty()) out += fmt::format("-- Indexes\n{}\n", indexes);

    std::string keys_section;
    std::vector<std::string> unkeyed_names;
    std::map<std::string, int> constraint_uses;
    for (const model::Relationship* line : foreign_keys) {
        const DdlTable& source = tables[table_at.at(line->source)];
        const DdlTable& target = tables[table_at.at(line->target)];
        std::vector<std::pair<std::string, std::string>> pairs;
        std::vector<std::string> absent;
        if (auto columns = line->properties.find(model::kColumnPairs); columns != line->properties.end()) {
            model::for_each_column_pair(columns->second, model::PairTrim::sides, [&](const model::ColumnPair& pair) {
                pairs.emplace_back(written_name(source, pair.source), written_name(target, pair.target));
                if (!has_column_named(source, pair.source))
                    absent.push_back(fmt::format("{}.{}", shown_name(source), pair.source));
                if (!has_column_named(target, pair.target))
                    absent.push_back(fmt::format("{}.{}", shown_name(target), pair.target));
                return true;
            });
        }
        if (pairs.empty() && (source.from_entity || target.from_entity)) {
            const auto key = std::ranges::find_if(target.columns, is_key);
            if (key != target.columns.end() &&
                std::ranges::any_of(source.columns, [&](const Column& c) { return c.name == key->name; }))
                pairs.emplace_back(key->name, key->name);
        }
        // MySQL references only the first columns of one of the table's keys or indexes, in its
        // order, where SQL Server and PostgreSQL take the columns of a primary key, a UNIQUE or a
        // unique index in any order, and no others: the pairs follow the key's order, and without
        // such a key the server refuses the constraint (MySQL's errno 150, PostgreSQL's "no unique
        // constraint matching given keys", SQL Server's "no primary or candidate keys").
        std::string unkeyed;
        const bool guarded = dialect == SqlDialect::my_sql || dialect == SqlDialect::postgres ||
                             dialect == SqlDialect::sql_server;
        if (guarded && !pairs.empty() && absent.empty()) {
            const auto& keyed = keyed_of[target.id];
            std::vector<std::string> referenced;
            for (const auto& pair : pairs) referenced.push_back(pair.second);
            const auto covers = [&](const WrittenKey& key) {
                return key.columns.size() == referenced.size() &&
                       std::ranges::is_permutation(key.columns, referenced, same_name);
            };
            if (dialect == SqlDialect::my_sql) {
                for (const auto& key : keyed) {
                    if (!covers(key)) continue;
                    std::ranges::sort(pairs, {}, [&](const auto& pair) {
                        return std::ranges::find_if(key.columns,
                                                    [&](const std::string& k) { return same_name(k, pair.second); }) -
                               key.columns.begin();
                    });
                    referenced.clear();
                    for (const auto& pair : pairs) referenced.push_back(pair.second);
                    break;
                }
            }
            const bool led = dialect == SqlDialect::my_sql
                                 ? std::ranges::any_of(keyed,
                                                       [&](const WrittenKey& key) {
                                                           return key.columns.size() >= referenced.size() &&
                                                                  same_names(std::span(key.columns).first(referenced.size()),
                                                                             referenced);
                                                       })
                                 : std::ranges::any_of(keyed, [&](const WrittenKey& key) { return key.unique && covers(key); });
            if (!led) unkeyed = fmt::format("{}.({})", own_name(target), fmt::join(referenced, ", "));
        }
        std::vector<std::string> from, to;
        for (const auto& [one, other] : pairs) {
            from.push_back(quote_identifier(dialect, one));
            to.push_back(quote_identifier(dialect, other));
        }
        if (from.empty()) {
            keys_section += fmt::format("-- {} references {}: no key columns recorded, so no constraint.\n",
                                        comment_text(shown_name(source)), comment_text(shown_name(target)));
            continue;
        }
        // A second key between the same two tables needs a name of its own.
        std::string name =
            fmt::format("fk_{}_{}", base::ascii_lower(own_name(source)), base::ascii_lower(own_name(target)));
        if (const int uses = ++constraint_uses[name]; uses > 1) name = fmt::format("{}_{}", name, uses);
        // A pair naming a column the table lacks would stop the whole script; the statement is kept
        // for the reader, as a comment.
        const std::string statement =
            fmt::format("ALTER TABLE {} ADD CONSTRAINT {} FOREIGN KEY ({}) REFERENCES {} ({}){};",
                        quoted_path(dialect, source.path), quote_identifier(dialect, name), fmt::join(from, ", "),
                        quoted_path(dialect, target.path), fmt::join(to, ", "),
                        constraints.actions(fmt::format("{} references {}", comment_text(shown_name(source)),
                                                        comment_text(shown_name(target))),
                                            line->properties));
        if (!unkeyed.empty()) {
            keys_section +=
                fmt::format("-- {} references {}: {} needs a {} over {}, which is not written, so the "
                            "constraint is left out:\n-- {}\n",
                            comment_text(shown_name(source)), comment_text(shown_name(target)), dialect_label(dialect),
                            dialect == SqlDialect::my_sql ? "key" : "primary key or UNIQUE", comment_text(unkeyed),
                            comment_text(statement));
            unkeyed_names.push_back(fmt::format("{} references {}", shown_name(source), unkeyed));
            continue;
        }
        if (absent.empty()) {
            keys_section += statement + "\n";
            continue;
        }
        // Quoting keeps a line break inside a name, where the statement needs it; in the comment it
        // would end the comment and run the rest of the name as SQL.
        keys_section += fmt::format("-- {} references {}: no column {}, so the constraint is left out:\n-- {}\n",
                                    comment_text(shown_name(source)), comment_text(shown_name(target)),
                                    comment_text(fmt::format("{}", fmt::join(absent, ", "))), comment_text(statement));
    }
    if (!keys_section.empty()) out += fmt::format("-- Foreign keys\n{}\n", keys_section);
    if (!descriptions.empty()) out += fmt::format("-- Descriptions\n{}", descriptions);

    // What a default, a type or an index draws on must be there before the first table.
    std::string prelude;
    for (const auto extension : extensions)
        prelude += fmt::format("CREATE EXTENSION IF NOT EXISTS {};\n", quote_identifier(dialect, extension));
    if (!prelude.empty()) out.insert(0, prelude + "\n");

    std::string header =
        fmt::format("-- {} DDL generated by Ruvek from \"{}\"\n-- {} table(s). Review before running.\n",
                    dialect_label(dialect), comment_text(model.name), tables.size());
    if (!changed_types.empty())
        header += fmt::format("-- Types {} has under other names or lacks, written as it has them:\n{}",
                              dialect_label(dialect), changed_types);
    if (!expected_types.empty())
        header += fmt::format("-- Types this script expects to exist already: {}.\n",
                              comment_text(fmt::format("{}", fmt::join(expected_types, ", "))));
    if (!views.empty())
        header += fmt::format("-- Views left out, as a view is no table: {}.\n", fmt::join(views, ", "));
    if (!unnamed.empty())
        header += fmt::format("-- Tables without a name left out, as no server takes an empty name: {}.\n",
                              fmt::join(unnamed, ", "));
    if (!relations.said().empty())
        header += fmt::format("-- Indexes renamed, as {} names an index once in its schema:\n{}",
                              dialect_label(dialect), relations.said());
    std::vector<std::string> folded;
    for (const DdlTable& table : tables)
        if (table.folded) folded.push_back(comment_text(table.stored_path));
    if (!folded.empty())
        header += fmt::format("-- Names read from a server that ignores case are written bare, and so in lower case, "
                              "for the expressions that name them in any case to find them: {}.\n",
                              fmt::join(folded, ", "));
    if (blanked)
        header += "-- Control characters and line breaks in names and descriptions are written as blanks.\n";
    if (!not_values.empty())
        header += fmt::format("-- Left out, as they call or name more than plain values and the table's own columns:\n{}",
                              not_values);
    if (!unkeyed_names.empty())
        header += fmt::format("-- Foreign keys left out, as what they reference is no key written here: {}.\n",
                              comment_text(fmt::format("{}", fmt::join(unkeyed_names, ", "))));
    if (!partitions_left_out.empty())
        header += fmt::format("-- Partitions left out, their rows written to their table: {}.\n",
                              fmt::join(partitions_left_out, ", "));
    if (!left_out.empty())
        header += fmt::format("-- Left out, as {} has no form for them here:\n{}", dialect_label(dialect), left_out);
    if (!constraints.unsure().empty())
        header += fmt::format("-- Left out, as only SQL Server reads a LIKE pattern's [..] as a set of characters and "
                              "nothing says which server wrote these:\n{}",
                              constraints.unsure());
    out.insert(0, header + "\n");

    while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\t' || out.back() == '\r'))
        out.pop_back();
    out.push_back('\n');
    return out;
}

} // namespace quav::core::datamodel
