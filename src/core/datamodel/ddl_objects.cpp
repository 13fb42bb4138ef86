/*
 * Reads PostgreSQL index, type and domain statements apart by walking the text with an offset, and
 * answers smaller questions about sequence defaults and needed extensions. The helpers for names,
 * blanks, words and brackets each take the text and a position; the skipping ones return the next
 * position, so a reader is a chain of steps that move the offset forward. A statement that does
 * not fit the expected shape gives nullopt, not a half-filled result. Nothing is shared between
 * calls. Results are copied into strings, except the extension names, which are views of constant
 * text.
 */
#include "core/datamodel/ddl_objects.hpp"

#include "base/unicode_text.hpp"

#include <algorithm>

namespace quav::core::datamodel {

namespace {

// Bytes from 0x80 up count as name characters, so a UTF-8 letter never splits a name. The dot is
// not one: callers that accept a path handle it themselves.
bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Skips one word or one quoted name from `at`; returns where it ends.
std::size_t skip_name(std::string_view text, std::size_t at) {
    // A doubled quote inside the name stands for one quote and does not end it: "a""b" is skipped
    // whole. Without a closing quote the name runs to the end of the text.
    if (at < text.size() && text[at] == '"') {
        for (++at; at < text.size(); ++at) {
            if (text[at] != '"') continue;
            if (at + 1 < text.size() && text[at + 1] == '"') ++at;
            else return at + 1;
        }
        return text.size();
    }
    // An unquoted start takes the dots and any quoted part after it, so rk."Short Name" is one
    // name although it holds a blank. When nothing matches, `at` comes back unchanged, which
    // callers read as "no name here".
    while (at < text.size() && (name_char(text[at]) || text[at] == '.' || text[at] == '"')) {
        if (text[at] == '"') at = skip_name(text, at);
        else ++at;
    }
    return at;
}

// Only the space character is skipped, so other white space has to be turned into spaces
// beforehand, as read_type_definition does.
std::size_t skip_blanks(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] == ' ') ++at;
    return at;
}

// Tests for a whole word in any case: "on" matches in "ON t" but not in "only". Only the end of
// the word is checked, so the caller must pass a position where a word starts.
bool word_at(std::string_view text, std::size_t at, std::string_view word) {
    // The length test comes first, so a position at the end of the text is a plain no and substr
    // is never called out of range.
    if (text.size() < at + word.size() || !base::ascii_equal_ignoring_case(text.substr(at, word.size()), word))
        return false;
    return at + word.size() == text.size() || !name_char(text[at + word.size()]);
}

// The end of the bracket opened at `at` (one past its ")"), quotes and nesting minded.
std::optional<std::size_t> close_of(std::string_view text, std::size_t at) {
    int depth = 0;
    char quote = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (quote) {
            // A doubled quote closes here and opens again on the next character, so 'it'')' still
            // hides its bracket without a special case.
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        else if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) return at + 1;
    }
    return std::nullopt;
}

// The keys when every one is a column name alone, quotes removed.
std::vector<std::string> plain_columns(std::string_view keys) {
    std::vector<std::string> columns;
    std::size_t at = 0;
    // The bound is <= so that a trailing comma gets one more round: for "a," that round finds an
    // empty column and the whole list is refused.
    while (at <= keys.size()) {
        at = skip_blanks(keys, at);
        std::string column;
        if (at < keys.size() && keys[at] == '"') {
            const std::size_t end = skip_name(keys, at);
            // Copies what lies between the outer quotes; after a quote is copied its double is
            // stepped over, so "a""b" becomes a"b.
            for (std::size_t i = at + 1; i + 1 < end; ++i) {
                column.push_back(keys[i]);
                if (keys[i] == '"') ++i;
            }
            at = end;
        } else {
            const std::size_t start = at;
            while (at < keys.size() && name_char(keys[at])) ++at;
            column = std::string(keys.substr(start, at - start));
        }
        at = skip_blanks(keys, at);
        // After the name only a comma or the end may follow. "a DESC" stops at D and "lower(a)" at
        // the bracket, and either one empties the whole result, since a partial list would pass
        // for the full key.
        if (column.empty() || (at < keys.size() && keys[at] != ',')) return {};
        columns.push_back(std::move(column));
        if (at == keys.size()) break;
        ++at;
    }
    return columns;
}

// Names joined by dots, each a plain word (letters, digits, "_", bytes above ASCII) or a quoted
// name whose quotes are closed and doubled inside: what may stand as one name in a statement.
bool dotted_name(std::string_view text) {
    std::size_t at = 0;
    while (true) {
        // Reached at the start and after each dot, so an empty text and a name ending in a dot are
        // both refused.
        if (at >= text.size()) return false;
        if (text[at] == '"') {
            ++at;
            while (true) {
                if (at >= text.size()) return false;
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                if (static_cast<unsigned char>(text[at]) < 0x20) return false;
                ++at;
            }
        } else {
            const std::size_t start = at;
            while (at < text.size() && name_char(text[at])) ++at;
            if (at == start) return false;
        }
        if (at == text.size()) return true;
        if (text[at] != '.') return false;
        ++at;
    }
}

} // namespace

// Reads the clauses in the one order PostgreSQL writes them. The table's name is stepped over and
// not kept, so the caller has to know which table the index belongs to.
std::optional<IndexDefinition> read_index_definition(std::string_view text) {
    text = base::trim_white_space(text);
    IndexDefinition index;
    if (!word_at(text, 0, "create")) return std::nullopt;
    std::size_t at = skip_blanks(text, 6);
    if (word_at(text, at, "unique")) index.unique = true, at = skip_blanks(text, at + 6);
    if (!word_at(text, at, "index")) return std::nullopt;
    at = skip_blanks(text, at + 5);
    if (word_at(text, at, "concurrently")) at = skip_blanks(text, at + 12);
    const std::size_t name_end = skip_name(text, at);
    index.name = std::string(text.substr(at, name_end - at));
    at = skip_blanks(text, name_end);
    // In an index without a name, CREATE INDEX ON t (a), the word ON is taken as the name, and the
    // missing "on" after it ends the reading here.
    if (index.name.empty() || !word_at(text, at, "on")) return std::nullopt;
    at = skip_blanks(text, at + 2);
    if (word_at(text, at, "only")) at = skip_blanks(text, at + 4);
    at = skip_blanks(text, skip_name(text, at));
    // The method PostgreSQL uses when there is no USING clause.
    index.method = "btree";
    if (word_at(text, at, "using")) {
        at = skip_blanks(text, at + 5);
        const std::size_t end = skip_name(text, at);
        // Lowered so that callers can compare it with "gist" or "btree" directly. skip_name also
        // lets dots and quotes through, which the check below turns away.
        index.method = base::ascii_lower(text.substr(at, end - at));
        // An access method is a plain word (btree, gist, gin …).
        if (index.method.empty() || !std::ranges::all_of(index.method, name_char)) return std::nullopt;
        at = skip_blanks(text, end);
    }
    if (at >= text.size() || text[at] != '(') return std::nullopt;
    const auto close = close_of(text, at);
    if (!close) return std::nullopt;
    // close_of returns one past the ")", so both brackets are taken off the length: for "(a, b)"
    // at 0 the end is 6 and the 4 characters from 1 are "a, b".
    index.keys = std::string(text.substr(at + 1, *close - at - 2));
    index.tail = std::string(base::trim_white_space(text.substr(*close)));
    index.columns = plain_columns(index.keys);
    return index;
}

// nextval('orders_id_seq'::regclass) gives orders_id_seq. What follows the name's closing quote is
// not read.
std::optional<std::string> nextval_sequence(std::string_view expression) {
    const std::string lowered = base::ascii_lower(base::trim_white_space(expression));
    if (!lowered.starts_with("nextval('")) return std::nullopt;
    // The lowered copy serves only to test the 9 characters of the prefix; the name is cut from
    // the original text, as a quoted sequence name depends on its case.
    const std::string_view rest = base::trim_white_space(expression).substr(9);
    const auto end = rest.find('\'');
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    const std::string_view name = rest.substr(0, end);
    return dotted_name(name) ? std::optional<std::string>(name) : std::nullopt;
}

// RK."Orders_Id_seq" gives Orders_Id_seq, and RK.Orders gives orders.
std::string unquoted_last_part(std::string_view name) {
    // Parts split at dots outside quotes; an unquoted part folds to lower case, as PostgreSQL reads it.
    std::string part;
    bool quoted = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '"') {
            if (quoted && i + 1 < name.size() && name[i + 1] == '"') {
                part.push_back('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == '.' && !quoted) {
            // A dot outside quotes starts the next part, so what was gathered so far was a schema
            // and is dropped.
            part.clear();
        } else {
            part.push_back(quoted || c < 'A' || c > 'Z' ? c : static_cast<char>(c - 'A' + 'a'));
        }
    }
    return part;
}

// The returned views point at string literals, not at `text`, so they stay valid after it is gone.
// Each extension is listed once, however many of its functions occur.
std::vector<std::string_view> extensions_used(std::string_view text) {
    struct Use {
        std::string_view word; // a function (with its "(") or a type name
        std::string_view extension;
    };
    static constexpr Use kUses[] = {
        {"uuid_generate_v1(", "uuid-ossp"}, {"uuid_generate_v1mc(", "uuid-ossp"}, {"uuid_generate_v3(", "uuid-ossp"},
        {"uuid_generate_v4(", "uuid-ossp"}, {"uuid_generate_v5(", "uuid-ossp"},   {"uuid_nil(", "uuid-ossp"},
        {"uuid_ns_dns(", "uuid-ossp"},      {"uuid_ns_url(", "uuid-ossp"},        {"crypt(", "pgcrypto"},
        {"gen_salt(", "pgcrypto"},          {"digest(", "pgcrypto"},              {"hmac(", "pgcrypto"},
        {"gen_random_bytes(", "pgcrypto"},  {"citext", "citext"},                 {"hstore", "hstore"},
        {"ltree", "ltree"},                 {"gin_trgm_ops", "pg_trgm"},          {"gist_trgm_ops", "pg_trgm"},
    };
    // The words in the table have to be lower case, since they are looked for in this lowered
    // copy.
    const std::string lowered = base::ascii_lower(text);
    std::vector<std::string_view> found;
    for (const Use& use : kUses) {
        // A hit inside a longer name does not end the search: in "my_citext, citext" the first is
        // passed over and the second counts.
        for (std::size_t at = lowered.find(use.word); at != std::string::npos; at = lowered.find(use.word, at + 1)) {
            const bool starts = at == 0 || !name_char(lowered[at - 1]);
            const std::size_t end = at + use.word.size();
            // A word that ends in "(" brings its own end; a type name has to be followed by
            // something other than a name character, so citext[] counts and citext_old does not.
            const bool ends = use.word.back() == '(' || end == lowered.size() || !name_char(lowered[end]);
            if (!starts || !ends) continue;
            if (std::ranges::find(found, use.extension) == found.end()) found.push_back(use.extension);
            break;
        }
    }
    // A GiST index or exclusion comparing with "=" takes scalar columns (EXCLUDE USING gist (room
    // WITH =, during WITH &&)), which only btree_gist's operator classes index.
    if (lowered.find("using gist") != std::string::npos && lowered.find("with =") != std::string::npos &&
        std::ranges::find(found, "btree_gist") == found.end())
        found.push_back("btree_gist");
    return found;
}

std::optional<TypeDefinition> read_type_definition(std::string_view text) {
    text = base::trim_white_space(text);
    while (!text.empty() && text.back() == ';') text = base::trim_white_space(text.substr(0, text.size() - 1));
    // One blank between words outside quotes, so the clauses below are found by their words.
    std::string flat;
    // Quoted text is copied as it is, because blanks inside an enum label or a quoted name are
    // part of it.
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
            flat.push_back(c);
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (blank) {
            if (!flat.empty() && flat.back() != ' ') flat.push_back(' ');
        } else {
            flat.push_back(c);
        }
    }
    const std::string_view line = flat;
    TypeDefinition type;
    std::size_t at = 0;
    if (!word_at(line, at, "create")) return std::nullopt;
    at = skip_blanks(line, at + 6);
    if (word_at(line, at, "domain")) {
        type.domain = true;
        at = skip_blanks(line, at + 6);
    } else if (word_at(line, at, "type")) {
        at = skip_blanks(line, at + 4);
    } else {
        return std::nullopt;
    }
    const std::size_t name_end = skip_name(line, at);
    if (name_end == at) return std::nullopt;
    type.name = std::string(line.substr(at, name_end - at));
    at = skip_blanks(line, name_end);
    // AS may be missing in a domain, but a type without it is not an enum definition.
    if (word_at(line, at, "as")) at = skip_blanks(line, at + 2);
    else if (!type.domain) return std::nullopt;
    if (!type.domain) {
        if (!word_at(line, at, "enum")) return std::nullopt;
        at = skip_blanks(line, at + 4);
        if (at >= line.size() || line[at] != '(') return std::nullopt;
        const auto close = close_of(line, at);
        // Nothing may follow the enum's bracket, or the statement is refused.
        if (!close || skip_blanks(line, *close) != line.size()) return std::nullopt;
        type.labels = std::string(base::trim_white_space(line.substr(at + 1, *close - at - 2)));
        return type;
    }
    // The base type runs up to the first clause word outside brackets.
    static constexpr std::string_view kClauses[] = {"collate", "default", "constraint", "not", "null", "check"};
    // Finds the next clause word from `from`, or the end of the line. Brackets and quoted text are
    // jumped over, so DEFAULT 'not set' CHECK (VALUE <> '') ends its default at CHECK, not at the
    // "not" in the literal. A word added to kClauses also needs a branch in the loop below, which
    // otherwise gives up on it.
    const auto clause_at = [&](std::size_t from) {
        for (std::size_t i = from; i < line.size(); ++i) {
            if (line[i] == '(') {
                const auto close = close_of(line, i);
                if (!close) return line.size();
                // One before the end, as the loop's own step then lands just past the bracket.
                i = *close - 1;
                continue;
            }
            if (line[i] == '\'' || line[i] == '"') {
                const char q = line[i];
                for (++i; i < line.size() && line[i] != q; ++i) {}
                continue;
            }
            // Looks only where a word begins, so the "null" in "notnull" is no clause.
            if (i > from && line[i - 1] != ' ') continue;
            for (const auto word : kClauses)
                if (word_at(line, i, word)) return i;
        }
        return line.size();
    };
    std::size_t end = clause_at(at);
    type.base = std::string(base::trim_white_space(line.substr(at, end - at)));
    if (type.base.empty()) return std::nullopt;
    at = end;
    // The clauses may come in any order. Each branch moves `at` past its own word or returns,
    // which is what ends the loop.
    while (at < line.size()) {
        if (word_at(line, at, "collate")) {
            const std::size_t from = skip_blanks(line, at + 7);
            const std::size_t stop = skip_name(line, from);
            type.collation = std::string(line.substr(from, stop - from));
            at = skip_blanks(line, stop);
        } else if (word_at(line, at, "default")) {
            const std::size_t from = skip_blanks(line, at + 7);
            end = clause_at(from);
            type.fallback = std::string(base::trim_white_space(line.substr(from, end - from)));
            at = end;
        } else if (word_at(line, at, "constraint")) {
            // A constraint's name is dropped; the CHECK or NOT NULL it names is read in the next
            // round.
            at = skip_blanks(line, skip_name(line, skip_blanks(line, at + 10)));
        } else if (word_at(line, at, "not")) {
            at = skip_blanks(line, at + 3);
            // NOT VALID after a CHECK ends here too, and the whole definition is refused.
            if (!word_at(line, at, "null")) return std::nullopt;
            type.not_null = true;
            at = skip_blanks(line, at + 4);
        } else if (word_at(line, at, "null")) {
            at = skip_blanks(line, at + 4);
        } else if (word_at(line, at, "check")) {
            const std::size_t open = skip_blanks(line, at + 5);
            if (open >= line.size() || line[open] != '(') return std::nullopt;
            const auto close = close_of(line, open);
            if (!close) return std::nullopt;
            // Only the outer pair of brackets goes: CHECK ((VALUE > 0)) is kept as (VALUE > 0).
            type.checks.emplace_back(base::trim_white_space(line.substr(open + 1, *close - open - 2)));
            at = skip_blanks(line, *close);
        } else {
            return std::nullopt;
        }
    }
    return type;
}

} // namespace quav::core::datamodel
