#include "core/schema/sql_reader.hpp"

#include "base/unicode_text.hpp"
#include "core/schema/fixed_regex.hpp"
#include "core/schema/schema_text.hpp"

#include <algorithm>

namespace quav::core::schema {

// A possibly qualified name whose parts may be quoted with blanks inside ("Order Details").
#define QUAV_SQL_NAME R"((?:"[^"\n]*"|`[^`\n]*`|\[[^\]\n]*\]|[\w.$])++)"

const std::string_view kCreateTablePattern =
    R"((?i)\bcreate\s+(?:or\s+replace\s+)?(?:(?:global\s+|local\s+)?temporary\s+|temp\s+|transient\s+|external\s+|unlogged\s+)?table\s+(?:if\s+not\s+exists\s+)?()" QUAV_SQL_NAME R"()\s*\()";

namespace {

// The opening of an index-like bracket: an optional index name, an optional access method and
// a "(" that does not hold a type's length ("key VARCHAR(10)" is a column named key).
#define QUAV_SQL_INDEX_TAIL R"((?:[\w"`\[\]]+\s*)?(?:using\s+\w+\s*)?\((?!\s*\d+\s*(?:,\s*\d+\s*)?\)))"

struct SqlPatterns {
    base::Regex create_table = compile_fixed(kCreateTablePattern);
    base::Regex table_tail = compile_fixed(R"((?i)\bcomment\s+'([^']*)'|;|\b(?:create|alter)\b)");
    base::Regex comment_clause = compile_fixed(R"((?i)\bcomment\s+'([^']*)')");
    base::Regex inline_references = compile_fixed(R"((?i)\breferences\s+()" QUAV_SQL_NAME R"())");
    base::Regex constraint_shape = compile_fixed(
        R"((?i)^(?:constraint\b|primary\s+key\b|foreign\s+key\b|check\s*\(|exclude\s*(?:using\b|\()|period\s+for\b|)"
        R"(unique\s*(?:(?:key|index)\b\s*)?)" QUAV_SQL_INDEX_TAIL R"(|unique\s+(?:key|index)\b|)"
        R"((?:key|index)\s*)" QUAV_SQL_INDEX_TAIL R"(|(?:fulltext|spatial)\s*(?:(?:key|index)\b\s*)?)" QUAV_SQL_INDEX_TAIL R"())");
    base::Regex primary_key = compile_fixed(R"((?i)primary\s+key\s*(?:clustered|nonclustered)?\s*\()");
    base::Regex foreign_key = compile_fixed(R"((?i)foreign\s+key\s*(?:[\w"`\[\]]+\s*)?\()");
    base::Regex references_after = compile_fixed(R"((?i)^\s*references\s+()" QUAV_SQL_NAME R"()\s*)");
    base::Regex alter_head =
        compile_fixed(R"((?i)\balter\s+table\s+(?:if\s+exists\s+)?(?:only\s+)?()" QUAV_SQL_NAME R"()\s+)");
    base::Regex alter_check = compile_fixed(R"((?i)^\s*with\s+(?:no)?check\s+)");
    base::Regex add_word = compile_fixed(R"((?i)^\s*add\s+)");
    base::Regex type_end = compile_fixed(
        R"((?i)\s(not\s+null|null|primary|references|default|constraint|unique|identity|generated|auto_increment|autoincrement|comment|check|collate)\b)");
    base::Regex routine_head = compile_fixed(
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

std::size_t skip_quoted(std::string_view text, std::size_t at) {
    const char close = text[at] == '[' ? ']' : text[at];
    const auto end = text.find(close, at + 1);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// PostgreSQL bodies between "$$" or "$tag$" are code, not schema: blanked, line breaks kept.
void blank_dollar_bodies(std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'') {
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
            if (lower == "alter" || lower == "create" || is_go_line(text, i, word)) return i;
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
    for (const auto& piece : split_top_level(body, ',')) {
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
        std::string name = clean_ident(item.substr(0, end));
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

// The bracketed list that opens at `open` in `text`, read as key names; with the position after.
std::optional<std::pair<std::vector<std::string>, std::size_t>> key_list_at(std::string_view text, std::size_t open) {
    auto body = bracket_body(text, open);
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
}

struct ConstraintFinds {
    std::optional<std::vector<std::string>> primary_key;
    std::optional<SchemaRef> foreign_key;
};

ConstraintFinds read_constraint(std::string_view part) {
    const auto& p = patterns();
    ConstraintFinds finds;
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
        ref.to_table = clean_ident(*target->group(1));
        const std::size_t after = target->groups[0]->size();
        if (after < rest.size() && rest[after] == '(') {
            if (auto to = key_list_at(rest, after)) ref.to_columns = std::move(to->first);
        }
        finds.foreign_key = std::move(ref);
    }
    return finds;
}

// Tabs and line breaks outside quotes count as blanks between a column's words.
std::string blanks_as_spaces(std::string_view part) {
    std::string out(part);
    char quote = 0;
    for (char& c : out) {
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') quote = c;
        else if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

void read_column(std::string_view part, SchemaTable& table, const std::string& key, std::vector<SchemaRef>& refs) {
    const auto& p = patterns();
    std::vector<std::string> tokens;
    for (auto& token : split_top_level(blanks_as_spaces(part), ' ', AngleBrackets::nest)) {
        const std::string_view trimmed = trim(token);
        if (!trimmed.empty()) tokens.emplace_back(trimmed);
    }
    if (tokens.empty()) return;
    model::Column column;
    column.name = clean_ident(tokens[0]);
    if (column.name.empty()) return;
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
    const std::string lower = base::to_lower(rest);
    if (lower.find("not null") != std::string::npos) column.nullable = false;
    if (lower.find("primary key") != std::string::npos) {
        column.key = model::ColumnKey::primary;
        column.nullable = false;
    }
    if (auto comment = p.comment_clause.first_match(rest)) column.description = std::string(*comment->group(1));
    if (auto reference = p.inline_references.first_match(rest)) {
        SchemaRef ref;
        ref.from_table = key;
        ref.from_columns = {column.name};
        ref.to_table = clean_ident(*reference->group(1));
        const std::size_t after = skip_blanks(rest, reference->start + reference->groups[0]->size());
        if (after < rest.size() && rest[after] == '(') {
            if (auto to = key_list_at(rest, after)) ref.to_columns = std::move(to->first);
        }
        refs.push_back(std::move(ref));
    }
    table.columns.push_back(std::move(column));
}

void read_create_table(std::string_view text, const base::RegexMatch& match, SchemaImport& result) {
    const auto& p = patterns();
    const std::size_t open = match.start + match.groups[0]->size() - 1;
    auto body = bracket_body(text, open);
    if (!body) return;
    SchemaTable table;
    std::tie(table.schema, table.name) = split_qualified_name(*match.group(1));
    if (auto tail = p.table_tail.first_match(text.substr(body->end)); tail && tail->group(1)) {
        table.description = std::string(*tail->group(1));
    }
    const std::string key = table_key(table);
    for (const auto& raw : split_top_level(body->body, ',', AngleBrackets::nest)) {
        const std::string_view part = trim(raw);
        if (!p.constraint_shape.matches_somewhere(part)) {
            read_column(part, table, key, result.refs);
            continue;
        }
        auto finds = read_constraint(part);
        if (finds.primary_key) mark_primary_key(table, *finds.primary_key, true);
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
    if (finds.primary_key) {
        if (auto found = index.find(table_name)) mark_primary_key(result.tables[*found], *finds.primary_key, false);
        else result.loose.primary_keys.push_back({table_name, std::move(*finds.primary_key)});
    }
}

// Every constraint that one ALTER TABLE adds. SQL Server lists several after one ADD, comma
// after comma; PostgreSQL and MySQL repeat ADD; Oracle brackets them: "ADD ( CONSTRAINT a ...,
// CONSTRAINT b ... )". A clause without ADD belongs to the action before it, so the names after
// "DROP CONSTRAINT a," are not read as added.
void read_alter_table(std::string_view text, const base::RegexMatch& match, const TableIndex& index, SchemaImport& result) {
    const auto& p = patterns();
    const std::size_t from = match.start + match.groups[0]->size();
    std::string_view clauses = text.substr(from, statement_end(text, from) - from);
    if (auto check = p.alter_check.first_match(clauses)) clauses.remove_prefix(check->groups[0]->size());
    const std::string table_name = clean_ident(*match.group(1));
    bool adding = false;
    for (const auto& raw : split_top_level(clauses, ',', AngleBrackets::nest)) {
        std::string_view clause = trim(raw);
        if (auto add = p.add_word.first_match(clause)) {
            clause = trim(clause.substr(add->groups[0]->size()));
            adding = true;
        } else if (!adding || !p.constraint_shape.matches_somewhere(clause)) {
            adding = false;
            continue;
        }
        auto bracketed = clause.starts_with('(') ? bracket_body(clause, 0) : std::nullopt;
        if (!bracketed) {
            read_added_constraint(clause, table_name, index, result);
            continue;
        }
        for (const auto& part : split_top_level(bracketed->body, ',', AngleBrackets::nest))
            read_added_constraint(trim(part), table_name, index, result);
    }
}

} // namespace

SchemaImport read_sql_ddl(std::string_view text) {
    const auto& p = patterns();
    std::string script = strip_sql_comments(text);
    blank_dollar_bodies(script);
    blank_routine_bodies(script);
    SchemaImport result;
    p.create_table.for_each_match(script, [&](const base::RegexMatch& match) { read_create_table(script, match, result); });
    // Every table is read by now, and the ALTER statements only change columns: one index serves.
    const TableIndex index(result.tables);
    p.alter_head.for_each_match(script, [&](const base::RegexMatch& match) { read_alter_table(script, match, index, result); });
    return result;
}

} // namespace quav::core::schema
