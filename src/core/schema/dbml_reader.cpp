/*
 * Reads DBML in passes over one cleaned copy of the text. Line comments are cut out first, then
 * the aliases are gathered, then each Table header is found and its body split into lines that
 * give columns, a description or inline references, and last come the free-standing Ref lines and
 * blocks. All references are built by make_dbml_ref, so they agree on which end is the many side.
 * Header matches, bracket blocks and line numbers share offsets into the cleaned copy, which must
 * not change while they are in use.
 */
#include "core/schema/dbml_reader.hpp"

#include "base/unicode_text.hpp"
#include "core/schema/bracket_blocks.hpp"
#include "base/regex.hpp"
#include "core/schema/schema_text.hpp"

namespace quav::core::schema {
namespace {

// A table name: dotted parts, each a word or a quoted name that may hold blanks.
// Greedy, so that the table takes every dotted part but the last and the column the last one.
#define QUAV_DBML_TABLE R"((?:"[^"\n]+"|`[^`\n]+`|\w+)(?:\.(?:"[^"\n]+"|`[^`\n]+`|\w+))*)"
// A single part without a dot: of sales.orders.id the table pattern takes sales.orders and this
// one is left with id.
#define QUAV_DBML_COLUMN R"((?:"[^"\n]+"|`[^`\n]+`|\w+))"

struct DbmlPatterns {
    // The opening brace must stand on the header's own line and is the last character of the
    // match; read_dbml relies on that to find the body.
    base::Regex table_header =
        base::Regex::must_compile(R"((?mi)^[ \t]*Table\s+((?:"[^"\n]+"|`[^`\n]+`|[\w.])+)(?:\s+as\s+\w+)?[^{\n]*\{)");
    base::Regex alias = base::Regex::must_compile(R"((?mi)^[ \t]*Table\s+((?:"[^"\n]+"|`[^`\n]+`|[\w.])+)\s+as\s+(\w+))");
    // After the type nothing but the bracketed settings may follow, so a type with blanks has to
    // be quoted to be read as a column.
    base::Regex column_line = base::Regex::must_compile(
        R"(^\s*("[^"]+"|`[^`]+`|[\w]+)\s+("[^"]+"|[\w.]+(?:\([^)]*\))?(?:\[\])?)\s*(?:\[(.*)\])?\s*$)");
    base::Regex note_setting = base::Regex::must_compile(R"re((?i)note\s*:\s*(?:'''([\s\S]*?)'''|'([^']*)'|"([^"]*)"))re");
    base::Regex note_line = base::Regex::must_compile(R"re((?mi)^\s*note\s*:\s*(?:'''([\s\S]*?)'''|'([^']*)'|"([^"]*)"))re");
    base::Regex inline_ref = base::Regex::must_compile(R"((?i)ref\s*:\s*([<>\-]+)\s*()" QUAV_DBML_TABLE R"()\.()" QUAV_DBML_COLUMN R"())");
    // Groups 1 and 4 are the tables, 2 and 5 the columns or a bracketed list of them, 3 the
    // operator. ref_block numbers its groups the same way, which lets one function read both.
    base::Regex ref_line = base::Regex::must_compile(
        R"((?mi)^[ \t]*Ref(?:\s+(?:"[^"\n]*"|\w+))?\s*:\s*()" QUAV_DBML_TABLE R"()\.()" QUAV_DBML_COLUMN
        R"(|\([^)]*\))\s*([<>\-]+)\s*()" QUAV_DBML_TABLE R"()\.()" QUAV_DBML_COLUMN R"(|\([^)]*\)))");
    base::Regex ref_block = base::Regex::must_compile(
        R"((?is)\bRef(?:\s+(?:"[^"\n]*"|\w+))?\s*\{\s*()" QUAV_DBML_TABLE R"()\.()" QUAV_DBML_COLUMN
        R"()\s*([<>\-]+)\s*()" QUAV_DBML_TABLE R"()\.()" QUAV_DBML_COLUMN R"())");
    base::Regex index_block = base::Regex::must_compile(R"((?si)\bindexes\s*\{.*?\})");
};

const DbmlPatterns& patterns() {
    // Compiled on the first call and shared by all later ones.
    static const DbmlPatterns compiled;
    return compiled;
}

// "//" to the end of the line, outside '…', "…", '''…''' and `…`.
std::string strip_line_comments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Tested before the single quote; otherwise ''' would pass for an empty '' followed by an
        // opening quote. Without a closing ''' the rest of the text is copied as it is.
        if (text.substr(i, 3) == "'''") {
            const auto end = text.find("'''", i + 3);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end + 3;
            out.append(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            // A single-line quote: an unclosed one ends at the line break, so one stray
            // apostrophe does not hide the comments of the rest of the file.
            std::size_t end = i + 1;
            while (end < text.size() && text[end] != c && text[end] != '\n') ++end;
            const std::size_t stop = end < text.size() && text[end] == c ? end + 1 : end;
            out.append(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const auto end = text.find('\n', i);
            // Stops on the line break, not after it, so that the next round copies it.
            i = end == std::string_view::npos ? text.size() : end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

std::string note_text(const base::RegexMatch& match) {
    // The groups stand for the three ways to quote a note, of which one match fills a single one.
    for (std::size_t group = 1; group <= 3; ++group) {
        if (auto text = match.group(group)) return std::string(*text);
    }
    return {};
}

void read_column_line(std::string_view line, const std::string& key, const AliasMap& aliases, SchemaTable& table,
                      std::vector<SchemaRef>& refs) {
    const auto& p = patterns();
    auto match = p.column_line.first_match(line);
    if (!match) return;
    model::Column column = new_column(*match->group(1), clean_ident(*match->group(2)));
    if (auto settings = match->group(3)) {
        // A comma inside a quoted note does not split: "not null, note: 'login, lower case'" gives
        // two settings.
        for (const auto& raw : split_top_level(*settings, ',')) {
            const std::string_view piece = trim(raw);
            // The lower-case copy serves the comparisons; notes and references are read from
            // piece, which keeps the letters as written.
            const std::string lower = base::to_lower(piece);
            if (lower == "primary key" || lower == "pk") {
                column.key = model::ColumnKey::primary;
                column.nullable = false;
            } else if (lower == "not null") {
                column.nullable = false;
            } else if (lower.starts_with("note")) {
                // Notes are told apart before references are looked for, so a note whose text
                // holds something like "ref: > a.b" adds no reference.
                if (auto note = p.note_setting.first_match(piece)) column.description = note_text(*note);
            } else if (auto ref = p.inline_ref.first_match(piece)) {
                refs.push_back(make_dbml_ref(key, column.name, *ref->group(1), resolve_table_alias(aliases, *ref->group(2)),
                                             clean_ident(*ref->group(3))));
            }
        }
    }
    table.columns.push_back(std::move(column));
}

// The colon decides between a note and a column whose name begins with the same letters: "notes
// text" leaves "s text" after the fourth letter and is read as a column.
bool is_note_line(std::string_view line) {
    const std::string lower = base::ascii_lower(line.substr(0, std::min<std::size_t>(line.size(), 64)));
    if (!lower.starts_with("note")) return false;
    const std::string_view rest = trim(std::string_view(lower).substr(4));
    return rest.starts_with(':');
}

} // namespace

SchemaRef make_dbml_ref(std::string table_a, std::string column_a, std::string_view op, std::string table_b,
                        std::string column_b) {
    SchemaRef ref;
    // An empty name gives an empty list, not a list with one empty name.
    auto columns = [](std::string column) {
        return column.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(column)};
    };
    // "U.id < posts.user_id" becomes a reference from posts.user_id to the table of U, the same as
    // if it were written the other way round with ">".
    if (op == "<") {
        ref.from_table = std::move(table_b);
        ref.from_columns = columns(std::move(column_b));
        ref.to_table = std::move(table_a);
        ref.to_columns = columns(std::move(column_a));
    } else {
        ref.from_table = std::move(table_a);
        ref.from_columns = columns(std::move(column_a));
        ref.to_table = std::move(table_b);
        ref.to_columns = columns(std::move(column_b));
    }
    // "<" needs no case of its own, since the exchange above has already put the many side first.
    ref.cardinality = op == "-" ? "1:1" : op == "<>" ? "n:n" : "n:1";
    return ref;
}

// Aliases are stored in lower case, so the lookup ignores case; a name that is no alias comes back
// cleaned but in its written case.
std::string resolve_table_alias(const AliasMap& aliases, std::string_view written) {
    std::string cleaned = clean_ident(written);
    if (auto found = aliases.find(base::to_lower(cleaned)); found != aliases.end()) return found->second;
    return cleaned;
}

SchemaImport read_dbml(std::string_view source) {
    const auto& p = patterns();
    const std::string text = strip_line_comments(source);
    AliasMap aliases;
    // Gathered over the whole text before any table is read, so a reference may use an alias that
    // is declared further down. Of two equal aliases the later one counts.
    p.alias.for_each_match(text, [&](const base::RegexMatch& match) {
        aliases[base::to_lower(*match.group(2))] = clean_ident(*match.group(1));
    });
    SchemaImport result;
    // Comments go up to their line break, so the lines of `text` are the file's.
    const BracketBlocks blocks(text, '{');
    const LineNumbers lines(text);
    UnclosedBlocks unclosed;
    p.table_header.for_each_match(text, [&](const base::RegexMatch& match) {
        // The offset of the brace that ends the header: "Table a {" at offset 0 has 9 characters,
        // so the body is looked up at 8.
        auto body = blocks.body_at(match.start + match.groups[0]->size() - 1);
        // A table that is never closed is noted with its line and left out, while the search for
        // further headers goes on.
        if (!body) {
            unclosed.add("table", clean_ident(*match.group(1)), lines.line_of(offset_in(text, *match.group(1))));
            return;
        }
        SchemaTable table;
        std::tie(table.schema, table.name) = split_qualified_name(*match.group(1));
        const std::string key = table_key(table);
        // Index blocks go first, so that their lines never reach the column pattern.
        const std::string rest = p.index_block.remove_all(body->body);
        for (std::string_view line : split_lines(rest)) {
            line = trim(line);
            if (line.empty()) continue;
            if (is_note_line(line)) {
                if (table.description.empty()) {
                    // Searched in the whole body and not in the line, because a ''' note may run
                    // over several lines. The first note wins.
                    if (auto note = p.note_line.first_match(rest)) table.description = std::string(trim(note_text(*note)));
                }
                continue;
            }
            read_column_line(line, key, aliases, table, result.refs);
        }
        result.tables.push_back(std::move(table));
    });
    if (auto note = unclosed.note()) result.notes.push_back(std::move(*note));
    auto read_relation = [&](const base::RegexMatch& match) {
        const auto list_a = parse_name_list(*match.group(2));
        const auto list_b = parse_name_list(*match.group(5));
        const std::string_view op = *match.group(3);
        // Built without columns, because each side may list several; they are filled in below.
        SchemaRef ref = make_dbml_ref(resolve_table_alias(aliases, *match.group(1)), {}, op,
                                      resolve_table_alias(aliases, *match.group(4)), {});
        // Has to follow the exchange of the tables in make_dbml_ref: "t.(a, b) < u.(x, y)" goes
        // from u with x, y to t with a, b.
        ref.from_columns = op == "<" ? list_b : list_a;
        ref.to_columns = op == "<" ? list_a : list_b;
        result.refs.push_back(std::move(ref));
    };
    // Inline references are already in the list, so the order is inline, Ref lines, Ref blocks;
    // the tests compare it as it stands.
    p.ref_line.for_each_match(text, read_relation);
    p.ref_block.for_each_match(text, read_relation);
    return result;
}

} // namespace quav::core::schema
