// The small text routines every schema reader shares: identifiers cleaned of their quotes,
// qualified names and name lists split, comma lists split only outside brackets and quotes,
// the body of a bracketed block found, SQL comments removed, and a model column started.
// All are single passes over their input with no state.
#pragma once

#include "core/model/column.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::schema {

// Trimmed; quotes, square brackets and back-quotes stripped from both ends; every double quote,
// square bracket and back-quote left inside removed. Single quotes inside stay.
[[nodiscard]] std::string clean_ident(std::string_view text);

// (schema, name): the last two non-empty dotted parts of the cleaned text.
[[nodiscard]] std::pair<std::string, std::string> split_qualified_name(std::string_view text);

// Just past the quoted SQL name that opens at `at` with '"', '`' or '[', read as the servers read
// one: its closing quote doubled ("a""b", `a``b`, [a]]b]) is one character of the name, and any
// other character, a line break too, is the name's own. The text's end when it never closes.
[[nodiscard]] std::size_t sql_name_end(std::string_view text, std::size_t at);

// Whether a quoted SQL name opens at `at`: a double quote or back-quote, or a "[" that follows no
// word and no closing bracket (after one it is PostgreSQL's array mark: text[], ARRAY['a']).
[[nodiscard]] bool sql_name_opens(std::string_view text, std::size_t at);

// An SQL name, possibly dotted, as its server reads it: trimmed, and each quoted part without its
// quotes and with its doubled closers made single, so "a""b" is a"b, [a]]b] is a]b and "a'b" is
// a'b. Dots between parts stay; a stray "]", the opening quote of a part that never closes,
// and single quotes at both ends go, as clean_ident drops them.
[[nodiscard]] std::string sql_ident(std::string_view text);

// (schema, name) of an SQL name: its last two non-empty dotted parts, split only at the dots
// outside quotes, each through sql_ident.
[[nodiscard]] std::pair<std::string, std::string> split_sql_qualified_name(std::string_view text);

// "(a, "b")" gives a and b; empty names dropped.
[[nodiscard]] std::vector<std::string> parse_name_list(std::string_view text);

// (table, column) at the last "."; without one, the whole text and an empty column.
[[nodiscard]] std::pair<std::string, std::string> split_column_ref(std::string_view text);

enum class AngleBrackets : bool { plain, nest };
// SquareBrackets::sql_names reads "[" as SQL Server's quote of a name, as sql_name_end does, and
// a doubled closing quote of any name as part of it, so that [a]]b] or [a(b] is one name.
enum class SquareBrackets : bool { nest, sql_names };

// Pieces at `separator` outside quotes and brackets; with AngleBrackets::nest a "<" right after
// a word opens a level too, so "MAP<STRING, INT>" stays one piece.
[[nodiscard]] std::vector<std::string> split_top_level(std::string_view text, char separator,
                                                       AngleBrackets angles = AngleBrackets::plain,
                                                       SquareBrackets squares = SquareBrackets::nest);

struct BracketBody {
    std::string_view body;
    std::size_t end = 0; // just past the closing bracket
};

// The text inside the "(" or "{" at `index` and its match; `quote` starts a run in which no
// bracket counts. Nothing when the character is no opener or the block is never closed.
[[nodiscard]] std::optional<BracketBody> bracket_body(std::string_view text, std::size_t index, char quote = '\'');

// Block comments become one space, line comments go up to the line break; only outside quoted
// texts, quoted names and dollar-quoted bodies.
[[nodiscard]] std::string strip_sql_comments(std::string_view text);

// The same text, with the way back from its offsets to the source's, so that a reader can say
// at which line of the file a statement stands.
struct SqlScript {
    std::string text;
    // (offset in `text`, offset in the source) just after each comment taken out.
    std::vector<std::pair<std::size_t, std::size_t>> source_offsets;
    // The first mark that never closes ("/*", a quote, "[", a dollar tag) and its offset in the
    // source: a quoted run without its end takes the rest of the text, and a comment without its
    // end is read as text.
    std::optional<std::pair<std::string, std::size_t>> unclosed;

    [[nodiscard]] std::size_t source_offset(std::size_t offset) const;
};
[[nodiscard]] SqlScript strip_sql_comments_mapped(std::string_view text);

// Name cleaned, type trimmed, nullable, nothing else.
[[nodiscard]] model::Column new_column(std::string_view raw_name, std::string_view data_type);

// The lines of a text at "\n", one "\r" before it dropped; a final line feed starts no line.
[[nodiscard]] std::vector<std::string_view> split_lines(std::string_view text);

// A trimmed view.
[[nodiscard]] std::string_view trim(std::string_view text);

} // namespace quav::core::schema
