/*
 * Cuts schema text into names, lists, bracketed bodies and lines for the readers. Names are
 * handled in two ways: the SQL functions follow quoting exactly, doubled closers included, while
 * the plain ones simply drop quote characters. The comment stripper shares the SQL quoting rules,
 * so a comment mark inside a quoted name survives, and it records where text was removed so that
 * an offset in its output can be traced back to the source. Results of type string_view point into
 * the caller's text, which has to outlive them.
 */
#include "core/schema/schema_text.hpp"

#include "base/unicode_text.hpp"

#include <algorithm>
#include <iterator>

namespace quav::core::schema {
namespace {

bool is_end_quote(char c) {
    return c == '"' || c == '\'' || c == '[' || c == ']' || c == '`';
}

// Counts bytes from 0x80 up as part of a word, so letters in UTF-8 do not break one. The cast
// matters where char is signed, since such bytes would be negative and fail the comparison.
bool is_word_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A PostgreSQL dollar quote opening at `at` ("$$" or "$tag$"): its length, or 0.
std::size_t dollar_tag_length(std::string_view text, std::size_t at) {
    if (text[at] != '$') return 0;
    // A dollar sign inside a word, as in a$b$, belongs to that word. One followed by a digit, as
    // in $1, is a parameter and opens nothing either.
    if (at > 0 && is_word_byte(text[at - 1])) return 0;
    std::size_t end = at + 1;
    if (end < text.size() && (text[end] >= '0' && text[end] <= '9')) return 0;
    while (end < text.size() && is_word_byte(text[end])) ++end;
    // Both dollar signs are counted: "$$" gives 2 and "$tag$" gives 5.
    if (end < text.size() && text[end] == '$') return end - at + 1;
    return 0;
}

// The closing quote of the quoted SQL name (or text) that opens at `at`, past its doubled closers.
std::optional<std::size_t> sql_name_close(std::string_view text, std::size_t at) {
    const char close = text[at] == '[' ? ']' : text[at];
    for (std::size_t from = at + 1;;) {
        const auto end = text.find(close, from);
        if (end == std::string_view::npos) return std::nullopt;
        // A closer followed by its twin is one character of the name, so the search resumes behind
        // the pair. In "a""b" the quote at 2 is skipped along with the one at 3, and the answer is
        // 5.
        if (end + 1 >= text.size() || text[end + 1] != close) return end;
        from = end + 2;
    }
}

bool opens_sql_name(char c) { return c == '"' || c == '`' || c == '['; }

} // namespace

// Answers the offset just past the closer, or the end of the text when the name never closes, so a
// scan that jumps there moves forward in either case.
std::size_t sql_name_end(std::string_view text, std::size_t at) {
    const auto close = sql_name_close(text, at);
    return close ? *close + 1 : text.size();
}

bool sql_name_opens(std::string_view text, std::size_t at) {
    const char c = text[at];
    if (c == '"' || c == '`') return true;
    if (c != '[') return false;
    if (at == 0) return true;
    const char before = text[at - 1];
    // After a word, a closing bracket or a closing parenthesis, "[" is a subscript or an array
    // type, as in int[] or x[1][2], and not a quoted name.
    return !is_word_byte(before) && before != ']' && before != ')';
}

// Unquotes part by part, so that just the quoting is removed and the content stays: "a""b" becomes
// a"b. An unclosed name runs to the end of the text. Apostrophes are stripped at the two ends
// alone.
std::string sql_ident(std::string_view text) {
    std::string_view trimmed = trim(text);
    while (!trimmed.empty() && trimmed.front() == '\'') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '\'') trimmed.remove_suffix(1);
    std::string out;
    out.reserve(trimmed.size());
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c == ']') continue;
        if (!opens_sql_name(c)) {
            out += c;
            continue;
        }
        const char close = c == '[' ? ']' : c;
        const std::size_t stop = sql_name_close(trimmed, i).value_or(trimmed.size());
        for (std::size_t j = i + 1; j < stop; ++j) {
            out += trimmed[j];
            // Of a doubled closer one was just copied; this steps over the other. A lone closer
            // cannot occur before stop.
            if (trimmed[j] == close) ++j;
        }
        i = stop;
    }
    return out;
}

std::pair<std::string, std::string> split_sql_qualified_name(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    const auto take = [&](std::size_t end) {
        std::string part = sql_ident(text.substr(start, end - start));
        if (!trim(part).empty()) parts.push_back(std::move(part));
        start = end + 1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Jumps over a quoted part so that its dots do not separate: [a.b].c gives the schema
        // "a.b" and the name "c". The 1 is taken off because the loop adds it again.
        if (opens_sql_name(text[i])) i = sql_name_end(text, i) - 1;
        else if (text[i] == '.') take(i);
    }
    take(text.size());
    if (parts.empty()) return {};
    if (parts.size() == 1) return {std::string(), std::move(parts[0])};
    // Keeps the last two parts, so db.dbo.t gives dbo and t. Empty parts were never added, so
    // db..t gives db and t.
    return {std::move(parts[parts.size() - 2]), std::move(parts.back())};
}

std::string_view trim(std::string_view text) {
    return base::trim_white_space(text);
}

// The loose counterpart of sql_ident: quotes and brackets vanish wherever they stand, so "a""b"
// becomes ab. An apostrophe is removed at the ends but kept inside, as in it's.
std::string clean_ident(std::string_view text) {
    std::string_view trimmed = trim(text);
    while (!trimmed.empty() && is_end_quote(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && is_end_quote(trimmed.back())) trimmed.remove_suffix(1);
    std::string out;
    out.reserve(trimmed.size());
    for (char c : trimmed) {
        if (c == '"' || c == '[' || c == ']' || c == '`') continue;
        out += c;
    }
    return out;
}

std::pair<std::string, std::string> split_qualified_name(std::string_view text) {
    const std::string cleaned = clean_ident(text);
    std::vector<std::string_view> parts;
    std::string_view rest = cleaned;
    while (true) {
        const auto dot = rest.find('.');
        const std::string_view part = trim(rest.substr(0, dot));
        if (!part.empty()) parts.push_back(part);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (parts.empty()) return {};
    if (parts.size() == 1) return {std::string(), std::string(parts[0])};
    return {std::string(parts[parts.size() - 2]), std::string(parts.back())};
}

std::vector<std::string> parse_name_list(std::string_view text) {
    std::string_view inner = trim(text);
    while (!inner.empty() && inner.front() == '(') inner.remove_prefix(1);
    while (!inner.empty() && inner.back() == ')') inner.remove_suffix(1);
    std::vector<std::string> names;
    while (true) {
        const auto comma = inner.find(',');
        std::string name = clean_ident(inner.substr(0, comma));
        // Drops empty entries, so "(a, b, )" yields two names, and an empty list yields none.
        if (!name.empty()) names.push_back(std::move(name));
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
    }
    return names;
}

// Splits at the last dot, as the table part may have dots of its own: "sales.orders.id" gives
// "sales.orders" and "id". Without a dot the whole text is the first half and the second is empty.
std::pair<std::string, std::string> split_column_ref(std::string_view text) {
    const auto dot = text.rfind('.');
    if (dot == std::string_view::npos) return {std::string(text), std::string()};
    return {std::string(text.substr(0, dot)), std::string(text.substr(dot + 1))};
}

// Splits at separators outside quotes and brackets, and leaves the pieces untrimmed. An empty
// piece between two separators is kept, since callers may count positions, but a blank last one is
// dropped: "a,,b," gives "a", "" and "b".
std::vector<std::string> split_top_level(std::string_view text, char separator, AngleBrackets angles,
                                         SquareBrackets squares) {
    std::vector<std::string> pieces;
    std::string current;
    long depth = 0;
    long angle_depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            current += c;
            if (c != quote) continue;
            // A doubled closer is one character of the quoted text.
            if (squares == SquareBrackets::sql_names && i + 1 < text.size() && text[i + 1] == quote) {
                current += text[++i];
                continue;
            }
            quote = 0;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`') {
            quote = c;
        } else if (squares == SquareBrackets::sql_names && c == '[' && sql_name_opens(text, i)) {
            // Treats the bracket as a quote that ends at "]", so a comma in [a,b] stays in the
            // name. A subscript falls through to the depth count below.
            quote = ']';
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (angles == AngleBrackets::nest && c == '<' && i > 0 && is_word_byte(text[i - 1])) {
            // An angle bracket nests just when it directly follows a word, as in Map<K, V>; in "a
            // < b" it is a comparison. Its own counter lets a ">" with nothing open, as in "->",
            // pass as plain text.
            ++angle_depth;
        } else if (angles == AngleBrackets::nest && c == '>' && angle_depth > 0) {
            --angle_depth;
        } else if (c == separator && depth == 0 && angle_depth == 0) {
            pieces.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
    }
    if (!trim(current).empty()) pieces.push_back(std::move(current));
    return pieces;
}

// Takes the text between the bracket at index and its partner, plus the offset behind that
// partner: "(a (b) c) d" from 0 gives "a (b) c" and 9. Brackets of the other kind are not counted.
// No value means that index is not at "(" or "{", or that the block never closes.
std::optional<BracketBody> bracket_body(std::string_view text, std::size_t index, char quote) {
    if (index >= text.size()) return std::nullopt;
    const char open = text[index];
    char close = 0;
    if (open == '(') close = ')';
    if (open == '{') close = '}';
    if (close == 0) return std::nullopt;
    long depth = 0;
    bool quoted = false;
    for (std::size_t i = index; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote needs no step of its own, as it closes the text and opens it again
            // at once.
            if (c == quote) quoted = false;
            continue;
        }
        if (c == quote) {
            quoted = true;
        } else if (c == open) {
            ++depth;
        } else if (c == close) {
            if (--depth == 0) return BracketBody{text.substr(index + 1, i - index - 1), i + 1};
        }
    }
    return std::nullopt;
}

std::string strip_sql_comments(std::string_view text) { return strip_sql_comments_mapped(text).text; }

SqlScript strip_sql_comments_mapped(std::string_view text) {
    SqlScript script;
    std::string& out = script.text;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A quoted text or name is copied whole: comment marks inside it are text, and so
            // are its doubled closers ('it''s', [a]]--b]).
            const auto end = sql_name_close(text, i);
            const std::size_t stop = end ? *end + 1 : text.size();
            // Records the first opener without a closer, with its offset in the source; later ones
            // do not replace it.
            if (!end && !script.unclosed) script.unclosed.emplace(std::string(1, c), i);
            out.append(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (const std::size_t tag = dollar_tag_length(text, i); tag > 0) {
            // Searches for the whole tag, so a "$$" inside a $body$ text does not end it, and
            // comment marks in a function body stay.
            const auto end = text.find(text.substr(i, tag), i + tag);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end + tag;
            if (end == std::string_view::npos && !script.unclosed) script.unclosed.emplace(text.substr(i, tag), i);
            out.append(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            if (end == std::string_view::npos) {
                // Unclosed: the shortest-match rule of the comment finds no comment here.
                if (!script.unclosed) script.unclosed.emplace("/*", i);
                out += c;
                ++i;
                continue;
            }
            out += ' ';
            i = end + 2;
            script.source_offsets.emplace_back(out.size(), i);
            continue;
        }
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            const auto end = text.find('\n', i);
            // Stops in front of the line feed, which is then copied as usual, so the words on
            // either side of it stay apart.
            i = end == std::string_view::npos ? text.size() : end;
            script.source_offsets.emplace_back(out.size(), i);
            continue;
        }
        out += c;
        ++i;
    }
    return script;
}

std::size_t SqlScript::source_offset(std::size_t offset) const {
    const auto after =
        std::ranges::upper_bound(source_offsets, offset, {}, &std::pair<std::size_t, std::size_t>::first);
    if (after == source_offsets.begin()) return offset;
    const auto& [from, to] = *std::prev(after);
    return to + (offset - from);
}

model::Column new_column(std::string_view raw_name, std::string_view data_type) {
    model::Column column;
    column.name = clean_ident(raw_name);
    column.data_type = std::string(trim(data_type));
    return column;
}

// A line feed ends a line and does not start another, so "a\n" is one line and empty text is none,
// while blank lines in between are kept and line numbers stay right. One CR before the line feed
// is removed.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace quav::core::schema
