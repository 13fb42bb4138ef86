#include "core/schema/sql_reader.hpp"

#include "base/id_table.hpp"
#include "base/unicode_text.hpp"
#include "core/model/column_constraints.hpp"
#include "core/schema/bracket_blocks.hpp"
#include "base/regex.hpp"
#include "core/schema/schema_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace quav::core::schema {

// A possibly qualified name whose parts may be quoted with blanks inside ("Order Details").
// A quoted part reads as its server reads it: a doubled closer is one character of the name, and
// so is a line break. A bracket never closes at "[" the way a quote closes at the next quote, so
// its part is held to a length past every server's limit on names, each run between doubled
// closers, so that many unclosed "[" cost no more than a name each.
#define QUAV_SQL_NAME R"((?:"(?:[^"]|"")*+"|`(?:[^`]|``)*+`|\[[^\]]{0,4096}+\](?:\][^\]]{0,4096}+\])*+|[\w.$])++)"

const std::string_view kCreateTablePattern =
    R"((?i)\bcreate\s+(?:or\s+replace\s+)?(?:(?:global\s+|local\s+)?temporary\s+|temp\s+|transient\s+|external\s+|unlogged\s+)?table\s+(?:if\s+not\s+exists\s+)?()" QUAV_SQL_NAME R"()\s*\()";

namespace {

// The opening of an index-like bracket: an optional index name, an optional access method and
// a "(" that does not hold a type's length ("key VARCHAR(10)" is a column named key).
#define QUAV_SQL_INDEX_TAIL R"((?:[\w"`\[\]]+\s*)?(?:using\s+\w+\s*)?\((?!\s*\d+\s*(?:,\s*\d+\s*)?\)))"

// Names a table's statement gives for tables that may come later in the script, kept on the table
// until every table is read and then made its place: the table it is a partition of, the table it
// inherits from. Neither stays in the result.
constexpr std::string_view kPartitionOfName = "reader.partition_of";
constexpr std::string_view kInheritsName = "reader.inherits";

struct SqlPatterns {
    base::Regex create_table = base::Regex::must_compile(kCreateTablePattern);
    // MySQL's table comment, COMMENT 'text' or as mysqldump writes it, COMMENT='text'.
    base::Regex table_tail = base::Regex::must_compile(R"((?i)\bcomment\s*=?\s*'((?:[^']|'')*)'|;|\b(?:create|alter)\b)");
    base::Regex comment_clause = base::Regex::must_compile(R"((?i)\bcomment\s+'([^']*)')");
    base::Regex inline_references = base::Regex::must_compile(R"((?i)\breferences\s+()" QUAV_SQL_NAME R"())");
    base::Regex constraint_shape = base::Regex::must_compile(
        R"((?i)^(?:constraint\b|primary\s+key\b|foreign\s+key\b|check\s*\(|exclude\s*(?:using\b|\()|period\s+for\b|)"
        R"(unique\s*(?:(?:key|index)\b\s*)?)" QUAV_SQL_INDEX_TAIL R"(|unique\s+(?:key|index)\b|)"
        R"((?:key|index)\s*)" QUAV_SQL_INDEX_TAIL R"(|(?:fulltext|spatial)\s*(?:(?:key|index)\b\s*)?)" QUAV_SQL_INDEX_TAIL R"())");
    base::Regex primary_key = base::Regex::must_compile(R"((?i)primary\s+key\s*(?:clustered|nonclustered)?\s*\()");
    base::Regex foreign_key = base::Regex::must_compile(R"((?i)foreign\s+key\s*(?:[\w"`\[\]]+\s*)?\()");
    base::Regex references_after = base::Regex::must_compile(R"((?i)^\s*references\s+()" QUAV_SQL_NAME R"()\s*)");
    base::Regex alter_head =
        base::Regex::must_compile(R"((?i)\balter\s+table\s+(?:if\s+exists\s+)?(?:only\s+)?()" QUAV_SQL_NAME R"()\s+)");
    base::Regex alter_check = base::Regex::must_compile(R"((?i)^\s*with\s+(?:no)?check\s+)");
    base::Regex add_word = base::Regex::must_compile(R"((?i)^\s*add\s+)");
    base::Regex drop_word = base::Regex::must_compile(R"((?i)^\s*(?:drop|alter|rename|set|attach|detach|owner)\s+)");
    base::Regex type_end = base::Regex::must_compile(
        R"((?i)\s(not\s+null|null|primary|references|default|constraint|unique|identity|generated|auto_increment|autoincrement|comment|check|collate|character\s+set|charset|on\s+update|rowguidcol)\b)");
    base::Regex unique_key = base::Regex::must_compile(R"((?i)\bunique\s*(?:(?:key|index)\b\s*)?(?:[\w"`\[\]]+\s*)?\()");
    base::Regex check = base::Regex::must_compile(R"((?i)\bcheck\s*\()");
    base::Regex action = base::Regex::must_compile(
        R"((?i)\bon\s+(delete|update)\s+(cascade|restrict|no\s+action|set\s+null|set\s+default)\b)");
    base::Regex alter_column = base::Regex::must_compile(R"((?i)^alter\s+(?:column\s+)?()" QUAV_SQL_NAME R"()\s+)");
    base::Regex set_default = base::Regex::must_compile(R"((?i)^set\s+default\s+)");
    base::Regex table_comment = base::Regex::must_compile(R"((?i)^comment\s*=?\s*'((?:[^']|'')*)'\s*$)");
    base::Regex add_identity = base::Regex::must_compile(R"((?i)^add\s+generated\s+(always|by\s+default)\s+as\s+identity\b)");
    base::Regex comment_on = base::Regex::must_compile(
        R"((?i)\bcomment\s+on\s+(table|column)\s+()" QUAV_SQL_NAME R"()\s+is\s+'((?:[^']|'')*)')");
    base::Regex partition_of = base::Regex::must_compile(
        R"((?i)\bcreate\s+(?:unlogged\s+)?table\s+(?:if\s+not\s+exists\s+)?()" QUAV_SQL_NAME R"()\s+partition\s+of\s+()" QUAV_SQL_NAME R"()\s*)");
    base::Regex attach_partition = base::Regex::must_compile(R"((?i)^attach\s+partition\s+()" QUAV_SQL_NAME R"()\s+)");
    base::Regex partition_by = base::Regex::must_compile(R"((?i)\bpartition\s+by\s+(range|list|hash)\s*\()");
    base::Regex inherits = base::Regex::must_compile(R"((?i)^\s*inherits\s*\()");
    base::Regex exclude = base::Regex::must_compile(R"((?i)^(?:constraint\s+)" QUAV_SQL_NAME R"(\s+)?exclude\b)");
    // MySQL's indexes inside CREATE TABLE: KEY name (a, b), INDEX (a), FULLTEXT KEY ft (a, b).
    base::Regex index_part = base::Regex::must_compile(
        R"((?i)^(?:(fulltext|spatial)\s+(?:key|index)?|key|index)\s*(?:(?!using\b)()" QUAV_SQL_NAME R"()\s*)?(?:using\s+\w+\s*)?\()");
    base::Regex create_index = base::Regex::must_compile(
        R"((?i)\bcreate\s+(unique\s+)?index\s+(?:concurrently\s+)?(?:if\s+not\s+exists\s+)?()" QUAV_SQL_NAME
        R"()\s+on\s+(?:only\s+)?()" QUAV_SQL_NAME R"()\s*(?:using\s+(\w+)\s*)?\()");
    // ALTER TABLE's ADD [COLUMN] and DROP [COLUMN] of a column; what a bare ADD or DROP adds or
    // drops otherwise (a constraint, a partition, a default) is no column.
    base::Regex add_column = base::Regex::must_compile(
        R"((?i)^(?:column\s+)?(?:if\s+not\s+exists\s+)?(?!(?:constraint|primary|foreign|unique|key|index|check|exclude|)"
        R"(fulltext|spatial|partition|period|system|default|generated|column)\b))");
    base::Regex drop_column = base::Regex::must_compile(
        R"((?i)^drop\s+(?:(column\s+)(?:if\s+exists\s+)?)?(?!(?:constraint|primary|foreign|unique|key|index|check|)"
        R"(partition|period|system|default|column|if)\b)()" QUAV_SQL_NAME R"())");
    base::Regex sql_server_unique_index = base::Regex::must_compile(
        R"((?i)\bcreate\s+unique\s+(?:(?:non)?clustered\s+)?index\s+()" QUAV_SQL_NAME R"()\s+on\s+()" QUAV_SQL_NAME
        R"()\s*\()");
    base::Regex where_word = base::Regex::must_compile(R"((?i)\bwhere\b)");
    base::Regex create_schema = base::Regex::must_compile(
        R"((?i)\bcreate\s+schema\s+(?:if\s+not\s+exists\s+)?(?!authorization\b)()" QUAV_SQL_NAME R"())");
    base::Regex routine_head = base::Regex::must_compile(
        R"((?i)\bcreate\s+(?:or\s+(?:replace|alter)\s+)?(?:definer\s*=\s*\S+\s+)?(?:function|procedure|proc|trigger)\b)");
};

const SqlPatterns& patterns() {
    static const SqlPatterns compiled;
    return compiled;
}

bool is_word_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void blank(std::string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < text.size(); ++i) {
        if (text[i] != '\n') text[i] = ' ';
    }
}

// Just past the literal or quoted name at `at`.
std::size_t skip_quoted(std::string_view text, std::size_t at) {
    if (text[at] != '\'') return sql_name_end(text, at);
    const auto end = text.find('\'', at + 1);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// The text with every quote and round bracket inside a closed quoted name made a "_", offsets kept: a
// copy to match brackets on, so that the "'" of "a'b" opens no literal and the "(" of [a(b] no
// block.
std::string names_masked(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\'') {
            i = skip_quoted(out, i) - 1;
            continue;
        }
        if (!sql_name_opens(out, i)) continue;
        const std::size_t end = skip_quoted(out, i);
        // A name that never closes is named in the notes; the statements after it are still read.
        if (end == out.size() && (end - i < 2 || out[end - 1] != (out[i] == '[' ? ']' : out[i]))) break;
        for (std::size_t j = i + 1; j < end; ++j) {
            if (out[j] == '\'' || out[j] == '(' || out[j] == ')') out[j] = '_';
        }
        i = end - 1;
    }
    return out;
}

// bracket_body over SQL, its quoted names read as names.
std::optional<BracketBody> sql_bracket_body(std::string_view text, std::size_t open) {
    const std::string masked = names_masked(text);
    auto body = bracket_body(masked, open);
    if (body) body->body = text.substr(offset_in(masked, body->body), body->body.size());
    return body;
}

// PostgreSQL bodies between "$$" or "$tag$" are code, not schema: blanked, line breaks kept.
void blank_dollar_bodies(std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = skip_quoted(text, i);
            continue;
        }
        if (c != '$' || (i > 0 && is_word_byte(text[i - 1]))) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        if (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++i;
            continue;
        }
        while (end < text.size() && is_word_byte(text[end])) ++end;
        if (end >= text.size() || text[end] != '$') {
            ++i;
            continue;
        }
        const std::string tag = text.substr(i, end - i + 1);
        const auto close = text.find(tag, end + 1);
        const std::size_t stop = close == std::string::npos ? text.size() : close + tag.size();
        blank(text, i, stop);
        i = stop;
    }
}

std::string_view word_at(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_word_byte(text[end])) ++end;
    return text.substr(at, end - at);
}

std::size_t skip_blanks(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    return at;
}

// "GO" alone on its line: the batch separator of SQL Server scripts.
bool is_go_line(std::string_view text, std::size_t at, std::string_view word) {
    if (base::ascii_lower(word) != "go") return false;
    std::size_t before = at;
    while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t')) --before;
    if (before > 0 && text[before - 1] != '\n') return false;
    std::size_t after = at + word.size();
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t' || text[after] == '\r')) ++after;
    return after >= text.size() || text[after] == '\n';
}

// Where the routine whose header ends at `from` ends: after the END that closes its first BEGIN,
// else at its first ";" or batch separator.
std::size_t routine_end(std::string_view text, std::size_t from) {
    long depth = 0;
    bool opened = false;
    std::size_t i = from;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = skip_quoted(text, i);
            continue;
        }
        if (c == ';' && depth == 0) return i;
        if (!is_word_byte(c) || (i > 0 && is_word_byte(text[i - 1]))) {
            ++i;
            continue;
        }
        const std::string_view word = word_at(text, i);
        const std::string lower = base::ascii_lower(word);
        const std::size_t after = i + word.size();
        const std::string next = base::ascii_lower(word_at(text, skip_blanks(text, after)));
        if (lower == "begin" && next != "tran" && next != "transaction") {
            ++depth;
            opened = true;
        } else if (lower == "case" && depth > 0) {
            ++depth;
        } else if (lower == "end" && depth > 0) {
            if (next == "if" || next == "loop" || next == "while" || next == "repeat" || next == "for") {
                i = after;
                continue;
            }
            if (--depth == 0 && opened) return after;
        } else if (depth == 0 && is_go_line(text, i, word)) {
            return i;
        }
        i = after;
    }
    return text.size();
}

void blank_routine_bodies(std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t covered = 0;
    patterns().routine_head.for_each_match(text, [&](const base::RegexMatch& match) {
        if (match.start < covered) return;
        const std::size_t end = routine_end(text, match.start + match.groups[0]->size());
        ranges.emplace_back(match.start, end);
        covered = end;
    });
    for (const auto& [from, to] : ranges) blank(text, from, to);
}

// The end of the ALTER TABLE statement that goes on at `from`: its ";", a batch separator or the
// next statement's ALTER or CREATE, outside quotes and brackets.
std::size_t statement_end(std::string_view text, std::size_t from) {
    long depth = 0;
    std::size_t i = from;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`' || (c == '[' && depth == 0)) {
            i = skip_quoted(text, i);
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ';' && depth <= 0) return i;
        if (depth <= 0 && is_word_byte(c) && (i == 0 || !is_word_byte(text[i - 1]))) {
            const std::string_view word = word_at(text, i);
            const std::string lower = base::ascii_lower(word);
            const bool column_change =
                lower == "alter" && base::ascii_lower(word_at(text, skip_blanks(text, i + word.size()))) == "column";
            if ((lower == "alter" && !column_change) || lower == "create" || is_go_line(text, i, word)) return i;
            i += word.size();
            continue;
        }
        ++i;
    }
    return text.size();
}

// The names of a key list without what follows each name: ASC and DESC, a prefix length, NULLS
// FIRST or LAST, a collation or operator class. An expression key has no name and is dropped.
std::vector<std::string> parse_key_list(std::string_view body) {
    std::vector<std::string> names;
    for (const auto& piece : split_top_level(body, ',', AngleBrackets::plain, SquareBrackets::sql_names)) {
        const std::string_view item = trim(piece);
        if (item.empty()) continue;
        std::size_t end = 0;
        if (item[0] == '"' || item[0] == '`' || item[0] == '[') {
            end = skip_quoted(item, 0);
        } else {
            while (end < item.size() && item[end] != '(' && item[end] != ' ' && item[end] != '\t' && item[end] != '\n' &&
                   item[end] != '\r') {
                ++end;
            }
        }
        std::string name = sql_ident(item.substr(0, end));
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

// The bracketed list that opens at `open` in `text`, read as key names; with the position after.
std::optional<std::pair<std::vector<std::string>, std::size_t>> key_list_at(std::string_view text, std::size_t open) {
    auto body = sql_bracket_body(text, open);
    if (!body) return std::nullopt;
    return std::pair{parse_key_list(body->body), body->end};
}

void mark_primary_key(SchemaTable& table, const std::vector<std::string>& names, bool first_only) {
    for (const auto& name : names) {
        for (auto& column : table.columns) {
            if (!same_column_name(column.name, name)) continue;
            column.key = model::ColumnKey::primary;
            column.nullable = false;
            if (first_only) break;
        }
    }
    model::number_key_columns(table.columns, names);
}

// The text with every run of blanks and line breaks outside quotes made one space, trimmed.
std::string one_line(std::string_view text) {
    std::string out;
    char quote = 0;
    for (const char c : base::trim_white_space(text)) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// An identity's start and step from "(START WITH 100 INCREMENT BY 5 …)" as PostgreSQL writes
// them, or SQL Server's "(100, 5)": "START WITH 100 INCREMENT BY 5", or nothing when both are 1
// or the text holds neither.
std::string identity_options(std::string_view options) {
    const std::string lowered = base::ascii_lower(one_line(options));
    const auto number_after = [&](std::string_view word) -> std::string {
        const auto at = lowered.find(word);
        if (at == std::string::npos) return {};
        std::size_t from = at + word.size();
        while (from < lowered.size() && lowered[from] == ' ') ++from;
        std::size_t end = from;
        if (end < lowered.size() && lowered[end] == '-') ++end;
        while (end < lowered.size() && std::isdigit(static_cast<unsigned char>(lowered[end]))) ++end;
        return end > from ? lowered.substr(from, end - from) : std::string();
    };
    std::string start = number_after("start with");
    if (start.empty()) start = number_after("start");
    std::string step = number_after("increment by");
    if (step.empty()) step = number_after("increment");
    if (start.empty() && step.empty()) {
        // SQL Server's IDENTITY(seed, increment).
        const auto open = lowered.find('(');
        const auto comma = lowered.find(',', open);
        const auto close = lowered.find(')', comma);
        if (open == std::string::npos || comma == std::string::npos || close == std::string::npos) return {};
        start = std::string(base::trim_white_space(std::string_view(lowered).substr(open + 1, comma - open - 1)));
        step = std::string(base::trim_white_space(std::string_view(lowered).substr(comma + 1, close - comma - 1)));
        const auto number = [](std::string_view n) {
            if (n.starts_with('-')) n.remove_prefix(1);
            return !n.empty() && std::ranges::all_of(n, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        };
        if (!number(start) || !number(step)) return {};
    }
    if (start.empty()) start = "1";
    if (step.empty()) step = "1";
    if (start == "1" && step == "1") return {};
    return "START WITH " + start + " INCREMENT BY " + step;
}

// A name in double quotes, each inside doubled, as an index definition holds its names whatever
// the script quoted them with; the place of the table's name until the table is known.
std::string double_quoted(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    return out + "\"";
}
constexpr std::string_view kIndexTable = "\x01table\x01";

std::string quoted_table_name(const SchemaTable& table) {
    return table.schema.empty() ? double_quoted(table.name) : double_quoted(table.schema) + "." + double_quoted(table.name);
}

struct ConstraintFinds {
    std::optional<std::vector<std::string>> primary_key;
    std::optional<SchemaRef> foreign_key;
    std::optional<std::vector<std::string>> unique;
    std::optional<std::string> check; // CHECK (…)
    std::optional<std::string> exclude; // EXCLUDE USING … (…), as PostgreSQL writes it back
    std::optional<std::string> index;   // MySQL's KEY, INDEX, FULLTEXT or SPATIAL part, as an index definition
};

// ON DELETE and ON UPDATE after a reference.
void read_actions(std::string_view rest, SchemaRef& ref) {
    patterns().action.for_each_match(rest, [&](const base::RegexMatch& match) {
        std::string action;
        const std::string_view written = *match.group(2);
        for (const char c : written) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!action.empty() && action.back() != ' ') action.push_back(' ');
            } else {
                action.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
            }
        }
        (base::ascii_lower(*match.group(1)) == "delete" ? ref.on_delete : ref.on_update) = std::move(action);
    });
}

// A table's UNIQUE and CHECK: on the column when a unique key has one column, else on the table.
void keep_constraints(SchemaTable& table, const ConstraintFinds& finds) {
    if (finds.unique && !finds.unique->empty()) {
        const auto column = finds.unique->size() != 1 ? table.columns.end()
                                                      : std::ranges::find_if(table.columns, [&](const model::Column& c) {
                                                            return same_column_name(c.name, finds.unique->front());
                                                        });
        if (column != table.columns.end()) {
            column->details.insert_or_assign(model::kDetailUnique, "yes");
        } else {
            std::string names;
            for (const auto& name : *finds.unique) names += (names.empty() ? "" : ", ") + name;
            model::add_constraint_line(table.properties, model::kSqlUnique, names);
        }
    }
    if (finds.check) model::add_constraint_line(table.properties, model::kSqlCheck, *finds.check);
    if (finds.exclude) model::add_constraint_line(table.properties, model::kSqlExclude, *finds.exclude);
    if (finds.index) {
        std::string definition = *finds.index;
        definition.replace(definition.find(kIndexTable), kIndexTable.size(), quoted_table_name(table));
        model::add_constraint_line(table.properties, model::kSqlIndexes, definition);
    }
}

ConstraintFinds read_constraint(std::string_view part) {
    const auto& p = patterns();
    ConstraintFinds finds;
    if (auto index = p.index_part.first_match(part)) {
        const std::size_t open = index->start + index->groups[0]->size() - 1;
        const auto keys = key_list_at(part, open);
        if (!keys) return finds;
        const std::string kind = index->group(1) ? base::ascii_lower(*index->group(1)) : std::string();
        const std::string method = kind == "fulltext" || kind == "spatial" ? kind : std::string("btree");
        std::string name = index->group(2) ? sql_ident(*index->group(2)) : std::string();
        if (name.empty() && !keys->first.empty()) name = keys->first.front();
        std::string columns;
        for (const auto& key : keys->first) columns += (columns.empty() ? "" : ", ") + double_quoted(key);
        finds.index = fmt::format("CREATE INDEX {} ON {} USING {} ({})", double_quoted(name), kIndexTable, method,
                                  columns);
        return finds;
    }
    // An exclusion holds "WITH =" and brackets a CHECK or key pattern would misread.
    if (auto match = p.exclude.first_match(part)) {
        finds.exclude = one_line(part.substr(match->start + match->groups[0]->size() - 7));
        return finds;
    }
    if (auto match = p.unique_key.first_match(part)) {
        if (auto list = key_list_at(part, match->start + match->groups[0]->size() - 1)) finds.unique = list->first;
    }
    if (auto match = p.check.first_match(part)) {
        if (auto body = sql_bracket_body(part, match->start + match->groups[0]->size() - 1))
            // One line, as a table's constraints are kept one a line: a CHECK written over
            // several lines is still one CHECK.
            finds.check = "CHECK (" + one_line(body->body) + ")";
    }
    if (auto match = p.primary_key.first_match(part)) {
        if (auto list = key_list_at(part, match->start + match->groups[0]->size() - 1)) finds.primary_key = list->first;
    }
    if (auto match = p.foreign_key.first_match(part)) {
        auto from = key_list_at(part, match->start + match->groups[0]->size() - 1);
        if (!from) return finds;
        const std::string_view rest = part.substr(from->second);
        auto target = p.references_after.first_match(rest);
        if (!target) return finds;
        SchemaRef ref;
        ref.from_columns = std::move(from->first);
        ref.to_table = sql_ident(*target->group(1));
        const std::size_t after = target->groups[0]->size();
        if (after < rest.size() && rest[after] == '(') {
            if (auto to = key_list_at(rest, after)) ref.to_columns = std::move(to->first);
        }
        read_actions(rest, ref);
        finds.foreign_key = std::move(ref);
    }
    return finds;
}

// Tabs and line breaks outside quotes count as blanks between a column's words.
std::string blanks_as_spaces(std::string_view part) {
    std::string out(part);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\'' || sql_name_opens(out, i)) i = skip_quoted(out, i) - 1;
        else if (c == '\t' || c == '\n' || c == '\r') out[i] = ' ';
    }
    return out;
}

// SQL Server's own type names, which its scripts bracket like any name: [nvarchar](25).
bool sql_server_type_name(std::string_view lowered) {
    static constexpr std::string_view kNames[] = {
        "bigint",   "binary",    "bit",         "char",          "date",     "datetime", "datetime2",
        "datetimeoffset", "decimal", "float",   "geography",     "geometry", "hierarchyid", "image",
        "int",      "money",     "nchar",       "ntext",         "numeric",  "nvarchar", "real",
        "rowversion", "smalldatetime", "smallint", "smallmoney", "sql_variant", "sysname", "text",
        "time",     "timestamp", "tinyint",     "uniqueidentifier", "varbinary", "varchar", "xml"};
    return std::ranges::find(kNames, lowered) != std::end(kNames);
}

// A type as SQL Server writes it, its brackets read as the quotes they are: [nvarchar](25) is
// nvarchar(25), and a type of the script's own, [dbo].[Name], is dbo."Name", its case kept.
std::string unbracketed_type(std::string_view type) {
    std::string out;
    for (std::size_t i = 0; i < type.size(); ++i) {
        // After a name, a bracket is PostgreSQL's array mark (text[], integer[3]).
        const bool quote = type[i] == '[' && (i == 0 || type[i - 1] == '.' || type[i - 1] == ' ');
        if (!quote) {
            out.push_back(type[i]);
            continue;
        }
        const auto close = type.find(']', i + 1);
        if (close == std::string_view::npos) {
            out.append(type.substr(i));
            break;
        }
        const std::string_view name = type.substr(i + 1, close - i - 1);
        const std::string lowered = base::ascii_lower(name);
        const bool plain = !name.empty() && std::ranges::all_of(name, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
        if (sql_server_type_name(lowered)) {
            out += lowered;
        } else if (plain) {
            out.append(name);
        } else {
            out.push_back('"');
            for (const char c : name) {
                out.push_back(c);
                if (c == '"') out.push_back('"');
            }
            out.push_back('"');
        }
        i = close;
    }
    return out;
}

// A literal's content with its doubled quotes made single.
std::string unquoted(std::string_view literal) {
    std::string text;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        text.push_back(literal[i]);
        if (literal[i] == '\'' && i + 1 < literal.size() && literal[i + 1] == '\'') ++i;
    }
    return text;
}

bool ends_a_default(std::string_view word) {
    static constexpr std::string_view kWords[] = {"not",     "null",      "constraint", "check",          "references",
                                                  "unique",  "primary",   "generated",  "comment",        "collate",
                                                  "on",      "identity",  "default",    "auto_increment", "autoincrement",
                                                  "character", "charset"};
    return std::ranges::find(kWords, word) != std::end(kWords);
}

// The inside of a bracketed token ("(a + b)" gives "a + b"), or the token itself.
std::string_view unbracketed(std::string_view token) {
    if (token.starts_with('(')) {
        if (auto body = sql_bracket_body(token, 0); body && body->end == token.size()) return trim(body->body);
    }
    return token;
}

// What a column's definition says beside its type: its DEFAULT, an identity (GENERATED … AS
// IDENTITY, AUTO_INCREMENT, IDENTITY(1,1)), a computed value (GENERATED ALWAYS AS (…), SQL
// Server's AS (…)), UNIQUE and CHECK.
void read_column_facts(const std::vector<std::string>& tokens, model::Column& column) {
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string word = base::ascii_lower(tokens[i]);
        const std::string next = i + 1 < tokens.size() ? base::ascii_lower(tokens[i + 1]) : std::string();
        if (word == "constraint") {
            ++i; // its name
        } else if (word == "default" || word.starts_with("default(")) {
            std::string value = word == "default" ? std::string() : tokens[i].substr(7);
            std::size_t j = i + 1;
            for (; value.empty() || j < tokens.size(); ++j) {
                if (j >= tokens.size() || ends_a_default(base::ascii_lower(tokens[j]))) break;
                value += (value.empty() ? "" : " ") + tokens[j];
            }
            i = j - 1;
            if (!value.empty() && base::ascii_lower(value) != "null")
                column.details.insert_or_assign(model::kDetailDefault, value);
        } else if (word == "generated") {
            std::size_t j = i + 1;
            std::string identity = "always";
            if (next == "by") {
                identity = "by default";
                j += 2;
            } else if (next == "always") {
                ++j;
            }
            if (j < tokens.size() && base::ascii_lower(tokens[j]) == "as") ++j;
            if (j < tokens.size() && base::ascii_lower(tokens[j]).starts_with("identity")) {
                column.details.insert_or_assign(model::kDetailIdentity, identity);
                const std::string_view rest = std::string_view(tokens[j]).substr(8);
                const std::string options = identity_options(
                    !rest.empty() ? rest : j + 1 < tokens.size() && tokens[j + 1].starts_with('(') ? std::string_view(tokens[j + 1]) : std::string_view());
                if (!options.empty()) column.details.insert_or_assign(model::kDetailIdentityOptions, options);
            } else if (j < tokens.size() && tokens[j].starts_with('(')) {
                column.details.insert_or_assign(model::kDetailGenerated, unbracketed(tokens[j]));
            }
            i = j;
        } else if (word == "as" && i == 1 && next.starts_with('(')) {
            column.details.insert_or_assign(model::kDetailGenerated, unbracketed(tokens[i + 1]));
            ++i;
        } else if (word == "auto_increment" || word == "autoincrement" || word == "identity" ||
                   word.starts_with("identity(")) {
            column.details.insert_or_assign(model::kDetailIdentity, "by default");
            const std::string options = identity_options(
                word != "identity" ? std::string_view(tokens[i]).substr(word.find('(') == std::string::npos ? word.size() : word.find('('))
                                   : i + 1 < tokens.size() && tokens[i + 1].starts_with('(') ? std::string_view(tokens[i + 1]) : std::string_view());
            if (!options.empty()) column.details.insert_or_assign(model::kDetailIdentityOptions, options);
        } else if (word == "on" && next == "update" && i + 2 < tokens.size()) {
            // MySQL's ON UPDATE CURRENT_TIMESTAMP (a referential action is no column fact).
            const std::string action = base::ascii_lower(tokens[i + 2]);
            if (action.starts_with("current_timestamp") || action.starts_with("now") || action.starts_with("localtime"))
                column.details.insert_or_assign(model::kDetailOnUpdate, tokens[i + 2]);
            i += 2;
        } else if ((word == "character" && next == "set" && i + 2 < tokens.size()) || (word == "charset" && !next.empty())) {
            i += word == "charset" ? 1 : 2;
            column.details.insert_or_assign(model::kDetailCharset, base::ascii_lower(tokens[i]));
        } else if (word == "collate" && !next.empty()) {
            // PostgreSQL's quoted collation names keep their case: "C" is not "c".
            const std::string& written = tokens[i + 1];
            column.details.insert_or_assign(model::kDetailCollation, written.find('"') != std::string::npos ? written : next);
            ++i;
        } else if (word == "unique") {
            column.details.insert_or_assign(model::kDetailUnique, "yes");
        } else if (word == "check" || word.starts_with("check(")) {
            // The condition is the next token, or the rest of this one when written CHECK(…).
            std::string_view body = std::string_view(tokens[i]).substr(5);
            if (word == "check") body = i + 1 < tokens.size() ? std::string_view(tokens[i + 1]) : std::string_view();
            if (body.starts_with('(')) {
                model::add_constraint_line(column.details, model::kDetailCheck,
                                           "CHECK (" + std::string(unbracketed(body)) + ")");
            }
            if (word == "check") ++i;
        }
    }
}

// A name as the script wrote it, when bare and holding capitals, is kept on its table: PostgreSQL
// folds it to lower case where it keeps a quoted name's case, so the DDL must write it bare again
// for the script's own CHECKs, views and indexes, which name it bare, to find it. Only a
// PostgreSQL script's names stay so marked (read_sql_ddl drops the mark for the others).
void note_bare_name(SchemaTable& table, std::string_view written, std::string_view name) {
    const std::string_view trimmed = trim(written);
    if (trimmed.empty() || trimmed.front() == '"' || trimmed.front() == '`' || trimmed.front() == '[') return;
    if (std::ranges::none_of(name, [](char c) { return c >= 'A' && c <= 'Z'; })) return;
    model::add_constraint_line(table.properties, model::kSqlBareNames, name);
}

// The schema's and the table's names of a qualified name as written, quotes kept: its last two
// dotted parts outside quotes, the schema's empty when there is one part.
std::pair<std::string_view, std::string_view> written_name_parts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && sql_name_opens(text, i)) {
            i = sql_name_end(text, i) - 1;
        } else if (i == text.size() || text[i] == '.') {
            if (const auto part = trim(text.substr(start, i - start)); !part.empty()) parts.push_back(part);
            start = i + 1;
        }
    }
    if (parts.empty()) return {};
    if (parts.size() == 1) return {{}, parts.back()};
    return {parts[parts.size() - 2], parts.back()};
}

void note_bare_table_name(SchemaTable& table, std::string_view written) {
    const auto [schema, name] = written_name_parts(written);
    note_bare_name(table, schema, table.schema);
    note_bare_name(table, name, table.name);
}

void read_column(std::string_view part, SchemaTable& table, const std::string& key, std::vector<SchemaRef>& refs) {
    const auto& p = patterns();
    std::vector<std::string> tokens;
    for (auto& token : split_top_level(blanks_as_spaces(part), ' ', AngleBrackets::nest, SquareBrackets::sql_names)) {
        const std::string_view trimmed = trim(token);
        if (!trimmed.empty()) tokens.emplace_back(trimmed);
    }
    if (tokens.empty()) return;
    model::Column column;
    column.name = sql_ident(tokens[0]);
    if (column.name.empty()) return;
    note_bare_name(table, tokens[0], column.name);
    std::string rest;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (i > 1) rest += ' ';
        rest += tokens[i];
    }
    const std::string spaced = " " + rest;
    if (auto end = p.type_end.first_match(spaced)) {
        column.data_type = end->start == 0 ? std::string() : std::string(trim(rest.substr(0, end->start - 1)));
    } else {
        column.data_type = std::string(trim(rest));
    }
    // SQL Server's computed column has no type: "AS (expression)" is what it computes.
    const std::string type_lowered = base::ascii_lower(column.data_type);
    if (type_lowered.starts_with("as ") || type_lowered.starts_with("as(")) column.data_type = std::string();
    else if (type_lowered.find('[') != std::string::npos) column.data_type = unbracketed_type(column.data_type);
    const std::string lower = base::to_lower(rest);
    if (lower.find("not null") != std::string::npos) column.nullable = false;
    if (lower.find("primary key") != std::string::npos) {
        column.key = model::ColumnKey::primary;
        column.nullable = false;
    }
    if (auto comment = p.comment_clause.first_match(rest)) column.description = std::string(*comment->group(1));
    read_column_facts(tokens, column);
    if (auto reference = p.inline_references.first_match(rest)) {
        SchemaRef ref;
        ref.from_table = key;
        ref.from_columns = {column.name};
        ref.to_table = sql_ident(*reference->group(1));
        const std::size_t after = skip_blanks(rest, reference->start + reference->groups[0]->size());
        if (after < rest.size() && rest[after] == '(') {
            if (auto to = key_list_at(rest, after)) ref.to_columns = std::move(to->first);
        }
        read_actions(rest.substr(after), ref);
        refs.push_back(std::move(ref));
    }
    table.columns.push_back(std::move(column));
}

// MySQL's table options after the closing bracket, up to the statement's end: DEFAULT
// CHARSET=utf8mb3 (or CHARACTER SET) and COLLATE=utf8mb3_general_ci, as mysqldump writes them.
void read_table_options(std::string_view after, SchemaTable& table) {
    const std::string lowered = base::ascii_lower(after.substr(0, std::min(after.find(';'), after.size())));
    const auto value_after = [&](std::string_view word) -> std::string {
        for (std::size_t at = lowered.find(word); at != std::string::npos; at = lowered.find(word, at + 1)) {
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(lowered[at - 1])) || lowered[at - 1] == '_')) continue;
            std::size_t from = at + word.size();
            while (from < lowered.size() && (lowered[from] == ' ' || lowered[from] == '=')) ++from;
            std::size_t end = from;
            while (end < lowered.size() && (std::isalnum(static_cast<unsigned char>(lowered[end])) || lowered[end] == '_'))
                ++end;
            if (end > from) return lowered.substr(from, end - from);
        }
        return {};
    };
    std::string charset = value_after("charset");
    if (charset.empty()) charset = value_after("character set");
    if (!charset.empty()) table.properties.insert_or_assign(model::kSqlCharset, charset);
    if (const std::string collation = value_after("collate"); !collation.empty())
        table.properties.insert_or_assign(model::kSqlCollation, collation);
}

// What PostgreSQL writes after a table's bracket: how it is split (PARTITION BY LIST (region))
// and the table it inherits from (INHERITS (payment)), kept by name until every table is read.
void read_table_tail(std::string_view tail, SchemaTable& table) {
    const auto& p = patterns();
    if (auto inherits = p.inherits.first_match(tail)) {
        if (auto body = sql_bracket_body(tail, inherits->start + inherits->groups[0]->size() - 1))
            table.properties.insert_or_assign(kInheritsName, one_line(body->body));
    }
    if (auto split = p.partition_by.first_match(tail)) {
        const std::size_t open = split->start + split->groups[0]->size() - 1;
        if (auto body = sql_bracket_body(tail, open))
            table.properties.insert_or_assign(model::kSqlPartitionBy,
                                              base::to_upper(*split->group(1)) + " (" + one_line(body->body) + ")");
    }
}

// CREATE TABLE child PARTITION OF parent [(constraints)] FOR VALUES … | DEFAULT [PARTITION BY …]:
// a table of its parent's columns, with its bounds.
void read_partition_of(std::string_view text, const base::RegexMatch& match, SchemaImport& result) {
    const auto& p = patterns();
    SchemaTable table;
    std::tie(table.schema, table.name) = split_sql_qualified_name(*match.group(1));
    note_bare_table_name(table, *match.group(1));
    const std::size_t from = match.start + match.groups[0]->size();
    std::string_view rest = trim(text.substr(from, statement_end(text, from) - from));
    // Constraints of its own before the bounds are its table's too.
    if (rest.starts_with('(')) {
        const auto body = sql_bracket_body(rest, 0);
        if (!body) return;
        rest = trim(rest.substr(body->end));
    }
    std::string_view bound = rest;
    if (auto split = p.partition_by.first_match(rest)) {
        bound = trim(rest.substr(0, split->start));
        read_table_tail(rest.substr(split->start), table);
    }
    table.properties.insert_or_assign(model::kSqlPartitionBound, one_line(bound));
    table.properties.insert_or_assign(kPartitionOfName, sql_ident(*match.group(2)));
    result.tables.push_back(std::move(table));
}

// Each partition inside its table and each inheriting table after its parent, once every table
// and ALTER TABLE is read: a partition without columns of its own has its table's, and an
// inheriting table its parent's in front of its own (a key, a UNIQUE and an identity stay the
// parent's own).
void place_partitions(SchemaImport& result) {
    const TableIndex index(result.tables);
    const auto take = [](SchemaTable& table, std::string_view key) {
        const auto found = table.properties.find(key);
        if (found == table.properties.end()) return std::string();
        std::string value(found->second);
        table.properties.erase(found);
        return value;
    };
    std::vector<std::pair<std::size_t, std::size_t>> inheriting; // table, parent
    for (std::size_t i = 0; i < result.tables.size(); ++i) {
        SchemaTable& table = result.tables[i];
        if (const std::string name = take(table, kPartitionOfName); !name.empty()) {
            if (const auto parent = index.find(name); parent && *parent != i)
                table.partition_of = table_key(result.tables[*parent]);
        }
        if (const std::string name = take(table, kInheritsName); !name.empty()) {
            if (const auto parent = index.find(name); parent && *parent != i) {
                table.properties.insert_or_assign(model::kSqlInherits, "table:" + table_key(result.tables[*parent]));
                inheriting.emplace_back(i, *parent);
            }
        }
    }
    for (const auto& [i, parent] : inheriting) {
        std::vector<model::Column> columns;
        for (model::Column column : result.tables[parent].columns) {
            const bool own = std::ranges::any_of(result.tables[i].columns,
                                                 [&](const model::Column& c) { return same_column_name(c.name, column.name); });
            if (own) continue;
            if (column.key == model::ColumnKey::primary) column.key = model::ColumnKey::none;
            for (const auto detail : {model::kDetailKeyPosition, model::kDetailUnique, model::kDetailIdentity,
                                      model::kDetailIdentityOptions}) {
                if (const auto found = column.details.find(detail); found != column.details.end())
                    column.details.erase(found);
            }
            columns.push_back(std::move(column));
        }
        columns.insert(columns.end(), result.tables[i].columns.begin(), result.tables[i].columns.end());
        result.tables[i].columns = std::move(columns);
    }
    // A partition of a partition takes its columns once its own table has them.
    const TableIndex keys(result.tables);
    for (int depth = 0; depth < 8; ++depth) {
        bool changed = false;
        for (auto& table : result.tables) {
            if (table.partition_of.empty() || !table.columns.empty()) continue;
            const auto parent = keys.find(table.partition_of);
            if (!parent || result.tables[*parent].columns.empty()) continue;
            table.columns = result.tables[*parent].columns;
            changed = true;
        }
        if (!changed) break;
    }
}

// The script's blocks and where its lines are, found once for all its CREATE TABLE statements.
// PostgreSQL's CREATE SCHEMA name CREATE TABLE … CREATE VIEW …; makes each element it holds in
// that schema, with no schema written on it: the statement's extent and the schema's name.
struct SchemaSpan {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string_view name;
};

std::vector<SchemaSpan> schema_spans(std::string_view script) {
    std::vector<SchemaSpan> spans;
    patterns().create_schema.for_each_match(script, [&](const base::RegexMatch& match) {
        std::size_t i = match.start + match.groups[0]->size();
        long depth = 0;
        while (i < script.size()) {
            const char c = script[i];
            if (c == '\'' || sql_name_opens(script, i)) {
                i = c == '\'' ? skip_quoted(script, i) : sql_name_end(script, i);
                continue;
            }
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if ((c == ';' && depth <= 0) || ((c == 'g' || c == 'G') && is_go_line(script, i, word_at(script, i)))) break;
            ++i;
        }
        spans.push_back({.from = match.start, .to = i, .name = *match.group(1)});
    });
    return spans;
}

struct ScriptBlocks {
    const SqlScript& script;
    // The script as names_masked gives it, which the blocks are matched on.
    std::string_view masked;
    BracketBlocks brackets;
    LineNumbers source_lines;
    UnclosedBlocks unclosed;
    std::vector<SchemaSpan> schemas;
};

// The line of the user's text a piece of the script stands on.
std::size_t line_at(const ScriptBlocks& blocks, std::string_view text, std::string_view piece) {
    const std::less<const char*> before;
    const bool inside = !before(piece.data(), text.data()) && !before(text.data() + text.size(), piece.data());
    return blocks.source_lines.line_of(blocks.script.source_offset(inside ? offset_in(text, piece) : 0));
}

// A piece split off a block as a copy, as the view of the block it came from, so that its line is
// known; looked for from `from` on, which then moves past it. The copy where it is not found.
std::string_view located(std::string_view block, std::string_view piece, std::size_t& from) {
    const auto at = block.find(piece, from);
    if (at == std::string_view::npos) return piece;
    from = at + piece.size();
    return block.substr(at, piece.size());
}

// Whether a part of a dotted name is an empty quoted name ("", ``, []), which no server takes
// (PostgreSQL: "zero-length delimited identifier").
bool has_empty_quoted_part(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        std::size_t end = at;
        if (const char c = name[at]; c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::size_t i = at + 1;
            for (; i < name.size(); ++i) {
                if (name[i] != close) continue;
                if (i + 1 < name.size() && name[i + 1] == close) ++i; // doubled: still inside
                else break;
            }
            if (i == at + 1) return true;
            end = i + 1;
        }
        const auto dot = name.find('.', end);
        if (dot == std::string_view::npos) break;
        at = dot + 1;
    }
    return false;
}

void note_empty_column(const ScriptBlocks& blocks, std::string_view text, std::string_view name,
                       const SchemaTable& table, SchemaImport& result) {
    result.notes.push_back(fmt::format("The column name “{}” of {} at line {} is empty, which no server takes: the "
                                       "column was not read.",
                                       name, table.name, line_at(blocks, text, name)));
}

// The first word of a column's definition, its name as written.
std::string_view first_word(std::string_view definition) {
    const std::string_view trimmed = trim(definition);
    return trimmed.substr(0, trimmed.find_first_of(" \t\r\n"));
}

void read_create_table(std::string_view text, const base::RegexMatch& match, ScriptBlocks& blocks,
                       SchemaImport& result) {
    const auto& p = patterns();
    const std::size_t open = match.start + match.groups[0]->size() - 1;
    SchemaTable table;
    if (has_empty_quoted_part(*match.group(1))) {
        result.notes.push_back(fmt::format("The table name “{}” at line {} is empty, which no server takes: the table "
                                           "was not read.",
                                           *match.group(1), line_at(blocks, text, *match.group(1))));
        return;
    }
    std::tie(table.schema, table.name) = split_sql_qualified_name(*match.group(1));
    note_bare_table_name(table, *match.group(1));
    if (table.schema.empty()) {
        const auto within = std::ranges::find_if(
            blocks.schemas, [&](const SchemaSpan& span) { return span.from < match.start && match.start < span.to; });
        if (within != blocks.schemas.end()) {
            table.schema = sql_ident(within->name);
            note_bare_name(table, within->name, table.schema);
        }
    }
    auto body = blocks.brackets.body_at(open);
    if (body) body->body = text.substr(offset_in(blocks.masked, body->body), body->body.size());
    if (!body) {
        blocks.unclosed.add("table", sql_ident(*match.group(1)),
                            blocks.source_lines.line_of(blocks.script.source_offset(offset_in(text, *match.group(1)))));
        return;
    }
    if (auto tail = p.table_tail.first_match(text.substr(body->end)); tail && tail->group(1)) {
        table.description = unquoted(*tail->group(1));
    }
    read_table_options(text.substr(body->end), table);
    read_table_tail(text.substr(body->end, statement_end(text, body->end) - body->end), table);
    const std::string key = table_key(table);
    std::size_t searched = 0;
    for (const auto& raw : split_top_level(body->body, ',', AngleBrackets::nest, SquareBrackets::sql_names)) {
        const std::string_view part = located(body->body, trim(raw), searched);
        if (!p.constraint_shape.matches_somewhere(part)) {
            if (const std::string_view name = first_word(part); has_empty_quoted_part(name))
                note_empty_column(blocks, text, name, table, result);
            else read_column(part, table, key, result.refs);
            continue;
        }
        auto finds = read_constraint(part);
        if (finds.primary_key) mark_primary_key(table, *finds.primary_key, true);
        keep_constraints(table, finds);
        if (finds.foreign_key) {
            finds.foreign_key->from_table = key;
            result.refs.push_back(std::move(*finds.foreign_key));
        }
    }
    result.tables.push_back(std::move(table));
}

void read_added_constraint(std::string_view clause, const std::string& table_name, const TableIndex& index,
                           SchemaImport& result) {
    if (!patterns().constraint_shape.matches_somewhere(clause)) return;
    auto finds = read_constraint(clause);
    if (finds.foreign_key) {
        finds.foreign_key->from_table = table_name;
        result.refs.push_back(std::move(*finds.foreign_key));
    }
    if (auto found = index.find(table_name)) {
        if (finds.primary_key) mark_primary_key(result.tables[*found], *finds.primary_key, false);
        keep_constraints(result.tables[*found], finds);
    } else if (finds.primary_key) {
        result.loose.primary_keys.push_back({table_name, std::move(*finds.primary_key)});
    }
}

// ALTER COLUMN … SET DEFAULT and ADD GENERATED … AS IDENTITY, as pg_dump writes a serial's
// default and an identity apart from the table.
void read_altered_column(std::string_view clause, const std::string& table_name, const TableIndex& index,
                         SchemaImport& result) {
    const auto& p = patterns();
    const auto head = p.alter_column.first_match(clause);
    const auto found = index.find(table_name);
    if (!head || !found) return;
    const std::string name = sql_ident(*head->group(1));
    const auto column = std::ranges::find_if(result.tables[*found].columns,
                                             [&](const model::Column& c) { return same_column_name(c.name, name); });
    if (column == result.tables[*found].columns.end()) return;
    const std::string_view change = clause.substr(head->groups[0]->size());
    if (auto fallback = p.set_default.first_match(change)) {
        const std::string_view value = trim(change.substr(fallback->groups[0]->size()));
        if (!value.empty()) column->details.insert_or_assign(model::kDetailDefault, value);
    } else if (auto identity = p.add_identity.first_match(change)) {
        column->details.insert_or_assign(model::kDetailIdentity,
                                         base::ascii_lower(*identity->group(1)) == "always" ? "always" : "by default");
        const std::string options = identity_options(change.substr(identity->groups[0]->size()));
        if (!options.empty()) column->details.insert_or_assign(model::kDetailIdentityOptions, options);
    }
}

// ALTER TABLE … ADD [COLUMN] name type …: a column of the table, read as one of its CREATE TABLE.
void read_added_column(std::string_view text, std::string_view definition, const std::string& table_name,
                       const TableIndex& index, const ScriptBlocks& blocks, SchemaImport& result) {
    const auto found = index.find(table_name);
    if (!found) return;
    SchemaTable& table = result.tables[*found];
    if (const std::string_view name = first_word(definition); has_empty_quoted_part(name)) {
        note_empty_column(blocks, text, name, table, result);
        return;
    }
    const std::string name = sql_ident(definition.substr(0, definition.find_first_of(" \t\r\n")));
    if (std::ranges::any_of(table.columns, [&](const model::Column& c) { return same_column_name(c.name, name); }))
        return;
    read_column(definition, table, table_key(table), result.refs);
}

// Every constraint that one ALTER TABLE adds. SQL Server lists several after one ADD, comma
// after comma; PostgreSQL and MySQL repeat ADD; Oracle brackets them: "ADD ( CONSTRAINT a ...,
// CONSTRAINT b ... )". A clause without ADD belongs to the action before it, so the names after
// "DROP CONSTRAINT a," are not read as added.
void read_alter_table(std::string_view text, const base::RegexMatch& match, const TableIndex& index,
                      const ScriptBlocks& blocks, SchemaImport& result) {
    const auto& p = patterns();
    const std::size_t from = match.start + match.groups[0]->size();
    std::string_view clauses = text.substr(from, statement_end(text, from) - from);
    if (auto check = p.alter_check.first_match(clauses)) clauses.remove_prefix(check->groups[0]->size());
    const std::string table_name = sql_ident(*match.group(1));
    bool adding = false;
    // SQL Server adds or drops several columns after one ADD or DROP COLUMN, comma after comma.
    enum class Columns { none, adding, dropping } columns = Columns::none;
    const auto drop = [&](std::string_view written) {
        const std::string name = sql_ident(written);
        if (auto found = index.find(table_name)) {
            std::erase_if(result.tables[*found].columns,
                          [&](const model::Column& c) { return same_column_name(c.name, name); });
        }
    };
    std::size_t searched = 0;
    for (const auto& raw : split_top_level(clauses, ',', AngleBrackets::nest, SquareBrackets::sql_names)) {
        std::string_view clause = located(clauses, trim(raw), searched);
        const Columns before = std::exchange(columns, Columns::none);
        // MySQL's ALTER TABLE t COMMENT 'text' describes the table.
        if (auto comment = p.table_comment.first_match(clause)) {
            if (auto found = index.find(table_name)) result.tables[*found].description = unquoted(*comment->group(1));
            adding = false;
            continue;
        }
        if (p.alter_column.matches_somewhere(clause)) {
            read_altered_column(clause, table_name, index, result);
            adding = false;
            continue;
        }
        // pg_dump's ALTER TABLE ONLY parent ATTACH PARTITION child FOR VALUES …: the child's
        // place and bounds.
        if (auto attach = p.attach_partition.first_match(clause)) {
            const auto child = index.find(sql_ident(*attach->group(1)));
            const auto parent = index.find(table_name);
            if (child && parent && *child != *parent) {
                SchemaTable& part = result.tables[*child];
                part.partition_of = table_key(result.tables[*parent]);
                part.properties.insert_or_assign(model::kSqlPartitionBound,
                                                 one_line(clause.substr(attach->groups[0]->size())));
            }
            adding = false;
            continue;
        }
        if (auto dropped = p.drop_column.first_match(clause)) {
            adding = false;
            if (dropped->group(1)) {
                drop(*dropped->group(2));
                columns = Columns::dropping;
            }
            continue;
        }
        // A clause that is one name alone after DROP COLUMN a, or a column's definition after
        // ADD a int: the next of the same.
        const bool one_name = clause.find_first_of(" \t\r\n") == std::string_view::npos;
        if (before == Columns::dropping && one_name) {
            drop(clause);
            columns = Columns::dropping;
            continue;
        }
        if (before == Columns::adding && !p.add_word.matches_somewhere(clause) &&
            !p.constraint_shape.matches_somewhere(clause) && !p.drop_word.matches_somewhere(clause)) {
            read_added_column(text, clause, table_name, index, blocks, result);
            columns = Columns::adding;
            continue;
        }
        if (auto add = p.add_word.first_match(clause)) {
            clause = trim(clause.substr(add->groups[0]->size()));
            adding = true;
            if (!p.constraint_shape.matches_somewhere(clause) && !clause.starts_with('(')) {
                if (auto column = p.add_column.first_match(clause)) {
                    read_added_column(text, clause.substr(column->groups[0]->size()), table_name, index, blocks,
                                      result);
                    columns = Columns::adding;
                    adding = false;
                    continue;
                }
            }
        } else if (!adding || !p.constraint_shape.matches_somewhere(clause)) {
            adding = false;
            continue;
        }
        auto bracketed = clause.starts_with('(') ? sql_bracket_body(clause, 0) : std::nullopt;
        if (!bracketed) {
            read_added_constraint(clause, table_name, index, result);
            continue;
        }
        for (const auto& part : split_top_level(bracketed->body, ',', AngleBrackets::nest, SquareBrackets::sql_names))
            read_added_constraint(trim(part), table_name, index, result);
    }
}

// COMMENT ON TABLE and COMMENT ON COLUMN: the description of a table or column read before.
void read_comment(const base::RegexMatch& match, const TableIndex& index, SchemaImport& result) {
    std::string text = unquoted(*match.group(3));
    const std::string_view name = *match.group(2);
    if (base::ascii_lower(*match.group(1)) == "table") {
        if (auto found = index.find(sql_ident(name))) result.tables[*found].description = std::move(text);
        return;
    }
    // The column's name is the last dotted part, outside quotes.
    std::size_t dot = std::string_view::npos;
    char quote = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '`') {
            quote = c;
        } else if (c == '[') {
            quote = ']';
        } else if (c == '.') {
            dot = i;
        }
    }
    if (dot == std::string_view::npos) return;
    const auto found = index.find(sql_ident(name.substr(0, dot)));
    if (!found) return;
    const std::string column_name = sql_ident(name.substr(dot + 1));
    for (auto& column : result.tables[*found].columns) {
        if (!same_column_name(column.name, column_name)) continue;
        column.description = std::move(text);
        break;
    }
}

} // namespace

// SQL Server's alias types, by the name a column's type reads as: sp_addtype id, 'varchar(11)'
// and CREATE TYPE [dbo].[Name] FROM [nvarchar](50) each stand for a type of SQL Server's own.
void note_alias_types(std::string_view script, SchemaImport& result) {
    std::vector<std::pair<std::string, std::string>> aliases; // lowered name as columns read it, base type
    const std::string lowered = base::ascii_lower(script);
    for (std::size_t at = lowered.find("sp_addtype"); at != std::string::npos; at = lowered.find("sp_addtype", at + 10)) {
        std::size_t from = skip_blanks(script, at + 10);
        std::size_t comma = script.find(',', from);
        if (comma == std::string_view::npos) break;
        const std::string name(base::trim_white_space(unbracketed(base::trim_white_space(script.substr(from, comma - from)))));
        const std::size_t open = script.find('\'', comma);
        const std::size_t close = open == std::string_view::npos ? open : script.find('\'', open + 1);
        if (close == std::string_view::npos || script.substr(comma, open - comma).find('\n') != std::string_view::npos)
            continue;
        aliases.emplace_back(base::ascii_lower(name), std::string(base::trim_white_space(script.substr(open + 1, close - open - 1))));
    }
    for (std::size_t at = lowered.find("create type"); at != std::string::npos; at = lowered.find("create type", at + 11)) {
        const std::size_t from = skip_blanks(script, at + 11);
        const std::size_t line_end = std::min(script.find('\n', from), script.size());
        const std::size_t word = lowered.find(" from ", from);
        if (word == std::string::npos || word > line_end) continue;
        const std::string name = unbracketed_type(base::trim_white_space(script.substr(from, word - from)));
        std::string_view rest = base::trim_white_space(script.substr(word + 6, line_end - word - 6));
        // NULL or NOT NULL after the type is the alias's own nullability.
        for (const std::string_view tail : {" not null", " null"}) {
            if (base::ascii_lower(rest).ends_with(tail)) rest = base::trim_white_space(rest.substr(0, rest.size() - tail.size()));
        }
        aliases.emplace_back(base::ascii_lower(name), unbracketed_type(rest));
    }
    if (aliases.empty()) return;
    for (auto& table : result.tables) {
        for (auto& column : table.columns) {
            const std::string type = base::ascii_lower(base::trim_white_space(column.data_type));
            const auto alias = std::ranges::find_if(aliases, [&](const auto& a) { return a.first == type; });
            if (alias != aliases.end() && !alias->second.empty())
                column.details.insert_or_assign(model::kDetailBaseType, alias->second);
        }
    }
}

// A PostgreSQL type's name as a column's type and a CREATE TYPE both spell it, for matching: lower
// case outside quotes, without length, array marks or the public schema the search path reaches.
std::string pg_type_key(std::string_view type) {
    std::string key;
    bool quoted = false;
    for (const char c : base::trim_white_space(type)) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '(' || c == '[')) break;
        key.push_back(!quoted && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    key = std::string(base::trim_white_space(key));
    if (key.starts_with("public.")) key.erase(0, 7);
    return key;
}

// PostgreSQL's CREATE TYPE … AS ENUM and CREATE DOMAIN statements, kept on each table whose
// columns use the type, the types a domain is made of before it, so the DDL can make them again
// before the table.
void note_pg_types(std::string_view script, SchemaImport& result) {
    struct Made {
        std::string key;
        std::string base_key; // a domain's base type
        std::string statement;
    };
    std::vector<Made> made;
    const std::string lowered = base::ascii_lower(script);
    for (std::size_t at = lowered.find("create "); at != std::string::npos; at = lowered.find("create ", at + 7)) {
        if (at > 0 && is_word_byte(lowered[at - 1])) continue;
        const std::size_t word = skip_blanks(lowered, at + 7);
        const bool domain = lowered.compare(word, 7, "domain ") == 0;
        if (!domain && lowered.compare(word, 5, "type ") != 0) continue;
        const std::size_t end = statement_end(script, word);
        const std::string statement = one_line(script.substr(at, end - at));
        const std::string flat = base::ascii_lower(statement);
        std::size_t name_at = skip_blanks(flat, flat.find(domain ? "domain " : "type ") + (domain ? 7 : 5));
        std::size_t name_end = name_at;
        for (bool in_quotes = false; name_end < flat.size() && (in_quotes || flat[name_end] != ' '); ++name_end)
            if (flat[name_end] == '"') in_quotes = !in_quotes;
        const std::string_view rest = std::string_view(flat).substr(std::min(name_end, flat.size()));
        if (!domain && !rest.starts_with(" as enum")) continue; // SQL Server's alias types, composite types
        Made type{pg_type_key(std::string_view(statement).substr(name_at, name_end - name_at)), {}, statement};
        if (domain) {
            std::size_t base_at = skip_blanks(flat, name_end);
            if (flat.compare(base_at, 3, "as ") == 0) base_at += 3;
            type.base_key = pg_type_key(std::string_view(statement).substr(base_at, flat.find(' ', base_at) - base_at));
        }
        made.push_back(std::move(type));
    }
    if (made.empty()) return;
    // The first statement that makes a type is the one kept, found by its key; a table's types
    // are listed by their place. Looked for in the list and walked by recursion, with a line of
    // text added at a time, a script of domains each made of the one before cost the square of
    // its length (50,000 in 43 s), and a chain past eight domains lost the rest of it.
    base::IdTable<std::size_t> place_of(made.size());
    for (std::size_t i = 0; i < made.size(); ++i) place_of.try_emplace(made[i].key, i);
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // The table each type was last kept for, and the walk that last met it.
    std::vector<std::size_t> kept_by(made.size(), kNone);
    std::vector<std::size_t> met_by(made.size(), kNone);
    std::size_t walk = 0;
    for (std::size_t t = 0; t < result.tables.size(); ++t) {
        auto& table = result.tables[t];
        std::vector<std::size_t> places;
        std::vector<std::size_t> chain;
        for (const auto& column : table.columns) {
            // The chain from the column's type down to the first type the table already has, the
            // types it is made of first; one that leads back into itself ends where it meets itself.
            chain.clear();
            ++walk;
            const std::size_t* place = place_of.find(pg_type_key(column.data_type));
            while (place != nullptr && kept_by[*place] != t && met_by[*place] != walk) {
                met_by[*place] = walk;
                chain.push_back(*place);
                place = made[*place].base_key.empty() ? nullptr : place_of.find(made[*place].base_key);
            }
            for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
                kept_by[*at] = t;
                places.push_back(*at);
            }
        }
        if (places.empty()) continue;
        const std::string kept(table.properties[model::kSqlTypes].view());
        std::string text = kept;
        base::IdTextSet lines;
        for (const auto line : model::constraint_lines(kept)) lines.insert(line);
        std::vector<std::string_view> added;
        for (const std::size_t at : places)
            if (lines.insert(made[at].statement)) added.push_back(made[at].statement);
        for (const auto line : added) {
            if (!text.empty()) text.push_back('\n');
            text.append(line);
        }
        table.properties.insert_or_assign(model::kSqlTypes, text);
    }
}

// The views and indexes a script creates, which the import does not read: named in its notes,
// each once by its name as written, so that a pg_dump's views and indexes are not dropped without
// a word.
void note_created(std::string_view script, SchemaImport& result, std::string_view object,
                  std::initializer_list<std::string_view> qualifiers, std::string_view note,
                  const std::vector<std::string>& read = {}) {
    const std::string lowered = base::ascii_lower(script);
    std::vector<std::string> names;
    for (std::size_t at = lowered.find("create"); at != std::string::npos; at = lowered.find("create", at + 6)) {
        if (at > 0 && is_word_byte(lowered[at - 1])) continue;
        std::size_t next = skip_blanks(lowered, at + 6);
        for (const std::string_view word : qualifiers) {
            if (lowered.compare(next, word.size(), word) == 0) next = skip_blanks(lowered, next + word.size());
        }
        // MySQL's options before VIEW: ALGORITHM=…, DEFINER=…, SQL SECURITY ….
        for (bool skipped = true; skipped && object == "view";) {
            skipped = false;
            for (const std::string_view option : {"algorithm", "definer"}) {
                if (lowered.compare(next, option.size(), option) != 0) continue;
                std::size_t after = skip_blanks(lowered, next + option.size());
                if (after >= lowered.size() || lowered[after] != '=') continue;
                after = skip_blanks(lowered, after + 1);
                while (after < lowered.size() && lowered[after] != ' ' && lowered[after] != '\n' && lowered[after] != '\t')
                    ++after;
                next = skip_blanks(lowered, after);
                skipped = true;
            }
            if (lowered.compare(next, 13, "sql security ") == 0) {
                std::size_t after = skip_blanks(lowered, next + 13);
                while (after < lowered.size() && is_word_byte(lowered[after])) ++after;
                next = skip_blanks(lowered, after);
                skipped = true;
            }
        }
        if (lowered.compare(next, object.size(), object) != 0 || next + object.size() >= lowered.size() ||
            lowered[next + object.size()] != ' ')
            continue;
        next = skip_blanks(lowered, next + object.size());
        for (const std::string_view word : {"concurrently ", "if not exists "}) {
            if (lowered.compare(next, word.size(), word) == 0) next = skip_blanks(lowered, next + word.size());
        }
        std::size_t end = next;
        while (end < script.size() && script[end] != ' ' && script[end] != '(' && script[end] != '\n' &&
               script[end] != '\r' && script[end] != '\t')
            ++end;
        std::string name = sql_ident(script.substr(next, end - next));
        // PostgreSQL's CREATE INDEX ON t (…) names no index.
        if (!name.empty() && base::ascii_lower(name) != "on" && std::ranges::find(names, name) == names.end() &&
            std::ranges::find(read, name) == read.end())
            names.push_back(std::move(name));
    }
    if (names.empty()) return;
    std::string list;
    for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
    result.notes.push_back(std::string(note) + list);
}

// Quoted names that differ only in case ("Orders" and "orders") are two tables to most servers,
// while the model's table ids are kept in lower case: the import keeps the first, and says so
// rather than drop the other without a word. A table created twice under one spelling is no twin.
void note_case_twins(SchemaImport& result) {
    std::vector<std::pair<std::string, std::string>> first; // key, the name as written
    std::vector<std::string> twins;
    for (const auto& table : result.tables) {
        const std::string key = table_key(table);
        const std::string written = table.schema.empty() ? table.name : table.schema + "." + table.name;
        const auto seen = std::ranges::find(first, key, &std::pair<std::string, std::string>::first);
        if (seen == first.end()) {
            first.emplace_back(key, written);
        } else if (seen->second != written) {
            twins.push_back(fmt::format("“{}” (beside “{}”)", written, seen->second));
        }
    }
    if (twins.empty()) return;
    std::string list;
    for (const auto& twin : twins) list += (list.empty() ? "" : ", ") + twin;
    result.notes.push_back("Tables whose names differ from another's only in case, which the model keeps as one "
                           "table, not read: " +
                           list + ".");
}

// CREATE [UNIQUE] INDEX name ON table [USING method] (keys) [tail], as pg_get_indexdef writes it
// back (the method btree where none is named), on the table it indexes: the names of those read.
std::vector<std::string> read_indexes(std::string_view script, const TableIndex& index, SchemaImport& result) {
    std::vector<std::string> read;
    patterns().create_index.for_each_match(script, [&](const base::RegexMatch& match) {
        const auto found = index.find(sql_ident(*match.group(3)));
        const std::size_t open = match.start + match.groups[0]->size() - 1;
        const auto keys = sql_bracket_body(script, open);
        if (!found || !keys) return;
        SchemaTable& table = result.tables[*found];
        const std::size_t end = statement_end(script, keys->end);
        const std::string tail = one_line(script.substr(keys->end, end - keys->end));
        const std::string method = match.group(4) ? base::ascii_lower(*match.group(4)) : std::string("btree");
        std::string definition = fmt::format("CREATE {}INDEX {} ON {} USING {} ({})", match.group(1) ? "UNIQUE " : "",
                                             one_line(*match.group(2)), one_line(*match.group(3)), method,
                                             one_line(keys->body));
        if (!tail.empty()) definition += " " + tail;
        model::add_constraint_line(table.properties, model::kSqlIndexes, definition);
        read.push_back(sql_ident(*match.group(2)));
    });
    return read;
}

// SQL Server's CREATE UNIQUE [CLUSTERED | NONCLUSTERED] INDEX name ON table (keys): a unique key
// of its table, which a foreign key may reference as it references the primary key, kept as the
// table's UNIQUE (the other dialects make one index for it). A filtered one (WHERE …) holds
// only for some rows and is no key; its other options and INCLUDE columns change no row. The
// names of those read.
std::vector<std::string> read_sql_server_unique_indexes(std::string_view script, const TableIndex& index,
                                                        SchemaImport& result) {
    std::vector<std::string> read;
    patterns().sql_server_unique_index.for_each_match(script, [&](const base::RegexMatch& match) {
        const auto found = index.find(sql_ident(*match.group(2)));
        const std::size_t open = match.start + match.groups[0]->size() - 1;
        const auto keys = key_list_at(script, open);
        if (!found || !keys || keys->first.empty()) return;
        const std::size_t end = statement_end(script, keys->second);
        if (patterns().where_word.matches_somewhere(script.substr(keys->second, end - keys->second))) return;
        ConstraintFinds finds;
        finds.unique = keys->first;
        keep_constraints(result.tables[*found], finds);
        read.push_back(sql_ident(*match.group(1)));
    });
    return read;
}

// The dialect the script is written in, from the marks only one dialect makes: SQL Server's
// [brackets] and GO lines, MySQL's back-quotes and ENGINE=, PostgreSQL's ::casts and pg_dump's
// settings; empty when none shows.
std::string_view script_dialect(std::string_view script) {
    const std::string lowered = base::ascii_lower(script);
    const auto has = [&](std::string_view mark) { return lowered.find(mark) != std::string::npos; };
    if (has("\ngo\n") || has("\ngo\r\n") || has("create table [") || has(" identity(") || has("[dbo].") ||
        has("sp_addtype") || has("nvarchar("))
        return "sql_server";
    if (has("engine=") || has(" auto_increment") || has("create table `") || has("default charset")) return "my_sql";
    if (has("::") || has("set search_path") || has(" serial") || has("create extension") || has("nextval(") ||
        has("timestamp with time zone"))
        return "postgres";
    return {};
}

// MySQL runs what its executable comments hold (/*!50001 CREATE VIEW … */, MariaDB's /*M!100100
// … */), and mysqldump writes its views so: the markers are blanked, each character for one, so
// the text keeps its offsets and the statements inside are read as the server reads them.
std::string executable_comments_opened(std::string_view text) {
    std::string out(text);
    char quote = 0;
    for (std::size_t i = 0; i + 2 < out.size(); ++i) {
        const char c = out[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            continue;
        }
        if (c == '-' && out[i + 1] == '-') {
            const auto end = out.find('\n', i);
            if (end == std::string::npos) break;
            i = end;
            continue;
        }
        if (c != '/' || out[i + 1] != '*') continue;
        std::size_t mark = i + 2;
        if (out[mark] == 'M' && mark + 1 < out.size() && out[mark + 1] == '!') ++mark;
        if (out[mark] != '!') {
            const auto end = out.find("*/", i + 2);
            if (end == std::string::npos) break;
            i = end + 1;
            continue;
        }
        ++mark;
        while (mark < out.size() && std::isdigit(static_cast<unsigned char>(out[mark]))) ++mark;
        const auto end = out.find("*/", mark);
        if (end == std::string::npos) break;
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(mark), ' ');
        out[end] = ' ';
        out[end + 1] = ' ';
        i = mark - 1;
    }
    return out;
}

SchemaImport read_sql_ddl(std::string_view source) {
    const auto& p = patterns();
    const std::string opened = executable_comments_opened(source);
    const std::string_view text = opened;
    SqlScript stripped = strip_sql_comments_mapped(text);
    std::string& script = stripped.text;
    // Both keep every offset, so the map back to the source still holds.
    blank_dollar_bodies(script);
    blank_routine_bodies(script);
    SchemaImport result;
    const std::string masked = names_masked(script);
    ScriptBlocks blocks{.script = stripped,
                        .masked = masked,
                        .brackets = BracketBlocks(masked, '('),
                        .source_lines = LineNumbers(text),
                        .unclosed = {},
                        .schemas = schema_spans(script)};
    p.create_table.for_each_match(
        script, [&](const base::RegexMatch& match) { read_create_table(script, match, blocks, result); });
    p.partition_of.for_each_match(script, [&](const base::RegexMatch& match) { read_partition_of(script, match, result); });
    if (auto note = blocks.unclosed.note()) result.notes.push_back(std::move(*note));
    if (const auto& mark = stripped.unclosed) {
        const std::size_t line = blocks.source_lines.line_of(mark->second);
        result.notes.push_back(
            mark->first == "/*"
                ? fmt::format("The comment “/*” at line {} never closes (no “*/” follows): the text after it was "
                              "read as SQL.",
                              line)
                : fmt::format("The quote “{}” at line {} never closes: the statement it stands in was not read.",
                              mark->first, line));
    }
    // Every table is read by now, and the ALTER statements only change columns: one index serves.
    const TableIndex index(result.tables);
    p.alter_head.for_each_match(
        script, [&](const base::RegexMatch& match) { read_alter_table(script, match, index, blocks, result); });
    p.comment_on.for_each_match(script, [&](const base::RegexMatch& match) { read_comment(match, index, result); });
    place_partitions(result);
    note_alias_types(script, result);
    note_pg_types(script, result);
    const auto dialect_of_script = script_dialect(script);
    note_created(script, result, "view", {"or replace", "or alter", "materialized", "recursive"},
                 "Views not read, as a view is no table: ");
    const auto indexes = dialect_of_script == "sql_server" ? read_sql_server_unique_indexes(script, index, result)
                                                           : read_indexes(script, index, result);
    note_created(script, result, "index", {"unique", "clustered", "nonclustered"}, "Indexes not read: ", indexes);
    note_created(script, result, "extension", {}, "Extensions not read, the DDL making those its tables need: ");
    note_case_twins(result);
    if (!dialect_of_script.empty()) {
        for (auto& table : result.tables) table.properties.insert_or_assign(model::kSqlDialect, dialect_of_script);
    }
    // Other servers keep a bare name's case, or ignore case: there the name is as written.
    if (dialect_of_script != "postgres") {
        for (auto& table : result.tables) table.properties.erase(model::kSqlBareNames);
    }
    return result;
}

} // namespace quav::core::schema
