/*
 * Finds the tables, calls and join columns of SQL text without a full parser, by looking at each
 * keyword's neighbours in a flat token list. The tokenizer lower-cases names, so keywords are
 * compared as plain words. One pass over the tokens records sources, targets and calls; a second,
 * independent pass pairs columns for joins. UPDATE and some DELETE targets may be aliases that are
 * only explained later, so they wait until the first pass is over. Positions are token indexes
 * throughout and become byte offsets at the very end.
 */
#include "core/scan/sql_lineage.hpp"

#include "base/unicode_text.hpp"

#include <algorithm>
#include <array>

namespace quav::core::scan {
namespace {

using Tokens = std::vector<SqlToken>;

// Besides letters and digits this lets in the marks that open variables (@), temporary tables (#)
// and template placeholders ($ and {), so "#k" or "${env}_db" stays one name. A closing brace
// cannot start a name; read_part accepts it only as a continuation. An invalid byte is no word
// character and ends up as a symbol.
bool is_word_char(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '_' ||
               c == '{' || c == '#' || c == '$';
    }
    return c != base::kInvalidByte && base::is_alphanumeric(c);
}

bool is_quote_open(char32_t c) { return c == '"' || c == '[' || c == '`'; }

char32_t closing_quote(char32_t open) { return open == '[' ? U']' : open; }

// Good for one run: at_ only moves forward, and each reader leaves it just past what it consumed.
// White space and comments yield no token, so tokens that are neighbours in the list may lie far
// apart in the text.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    // `starts`, when given, receives each token's byte offset in the text.
    Tokens run(std::vector<std::size_t>* starts = nullptr) {
        Tokens tokens;
        // Has to be called once before each token is added, so that starts and tokens stay
        // parallel; scan_sql_placed looks offsets up by token index.
        const auto began = [&](std::size_t at) {
            if (starts != nullptr) starts->push_back(at);
        };
        while (at_ < text_.size()) {
            const auto c = peek(0);
            if (c.code != base::kInvalidByte && base::is_white_space(c.code)) {
                at_ += c.length;
                continue;
            }
            // Comments are tested before symbols, or "--" would become two minus tokens and the
            // commented words would be read as SQL. An unclosed block comment swallows the rest of
            // the text.
            if (text_.compare(at_, 2, "--") == 0) {
                const auto end = text_.find('\n', at_);
                at_ = end == text_.npos ? text_.size() : end;
                continue;
            }
            if (text_.compare(at_, 2, "/*") == 0) {
                const auto end = text_.find("*/", at_ + 2);
                at_ = end == text_.npos ? text_.size() : end + 2;
                continue;
            }
            // Tested before names because N is a word character itself: otherwise N'Order' would
            // give a name "n" followed by a string.
            if (c.code == '\'' || (c.code == 'N' && at_ + 1 < text_.size() && text_[at_ + 1] == '\'')) {
                began(at_);
                at_ += c.code == 'N' ? 2 : 1;
                tokens.push_back({SqlTokenKind::string, read_string()});
                continue;
            }
            if (is_word_char(c.code) || is_quote_open(c.code)) {
                began(at_);
                tokens.push_back({SqlTokenKind::name, read_name()});
                continue;
            }
            // Symbols are one character each, so "<=" arrives as "<" and "=". The join pass relies
            // on this when it looks at the token before an equals sign.
            began(at_);
            tokens.push_back({SqlTokenKind::symbol, std::string(text_.substr(at_, c.length))});
            at_ += c.length;
        }
        return tokens;
    }

private:
    // A length of 0 means the end of the text; callers test it, or get a code of 0 that matches no
    // word or quote.
    base::DecodedChar peek(std::size_t ahead_bytes) const {
        if (at_ + ahead_bytes >= text_.size()) return {0, 0};
        return base::decode_char(text_, at_ + ahead_bytes);
    }

    std::string read_string() {
        std::string content;
        // Starts just past the opening quote. A doubled quote stands for one, so 'it''s' gives
        // it's; a string without an end runs to the end of the text.
        while (at_ < text_.size()) {
            const auto quote = text_.find('\'', at_);
            if (quote == text_.npos) {
                content.append(text_.substr(at_));
                at_ = text_.size();
                break;
            }
            content.append(text_.substr(at_, quote - at_));
            at_ = quote + 1;
            if (at_ < text_.size() && text_[at_] == '\'') {
                content.push_back('\'');
                ++at_;
                continue;
            }
            break;
        }
        return content;
    }

    std::string read_part() {
        const auto c = peek(0);
        // A quoted part is taken whole up to its closing mark, so spaces and keywords inside it do
        // not split it. Without a closing mark it takes the rest of the text.
        if (is_quote_open(c.code)) {
            const char close = static_cast<char>(closing_quote(c.code));
            at_ += 1;
            const auto end = text_.find(close, at_);
            const std::string_view content = text_.substr(at_, end == text_.npos ? text_.npos : end - at_);
            at_ = end == text_.npos ? text_.size() : end + 1;
            return base::to_lower(content);
        }
        const std::size_t start = at_;
        char32_t previous = 0;
        while (at_ < text_.size()) {
            const auto next = peek(0);
            // Outside quotes a minus ends the name, so a-b gives three tokens; only straight after
            // an opening brace does it belong to a placeholder, as in "{{-".
            const bool take = is_word_char(next.code) || next.code == '}' || (next.code == '-' && previous == '{');
            if (!take) break;
            previous = next.code;
            at_ += next.length;
        }
        return base::to_lower(text_.substr(start, at_ - start));
    }

    bool continues_name(std::size_t offset) const {
        const auto c = peek(offset);
        if (c.length == 0) return false;
        return is_word_char(c.code) || is_quote_open(c.code) || c.code == '.';
    }

    std::string read_name() {
        std::string joined;
        while (true) {
            const std::size_t before = at_;
            std::string part = read_part();
            if (!part.empty()) {
                if (!joined.empty()) joined.push_back('.');
                joined.append(part);
            }
            // A dot is taken only if a name, a quote or a second dot follows. In "t.*" the name
            // therefore ends at t, and the dot and the star become symbols.
            if (at_ >= text_.size() || text_[at_] != '.' || !continues_name(1)) break;
            // "db..tbl" reads like "db.tbl": the empty part between the dots is dropped.
            at_ += text_[at_ + 1] == '.' ? 2 : 1;
            const auto next = peek(0);
            if (next.length == 0 || !(is_word_char(next.code) || is_quote_open(next.code))) break;
            if (at_ == before) break;
        }
        return joined;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// An index past the end is simply no name, and is_symbol does the same. The rules below lean on
// this to look ahead freely, even from positions that already lie beyond the last token.
bool is_name(const Tokens& tokens, std::size_t i) { return i < tokens.size() && tokens[i].kind == SqlTokenKind::name; }

bool is_word(const Tokens& tokens, std::size_t i, std::string_view word) {
    return is_name(tokens, i) && tokens[i].text == word;
}

bool is_symbol(const Tokens& tokens, std::size_t i, std::string_view symbol) {
    return i < tokens.size() && tokens[i].kind == SqlTokenKind::symbol && tokens[i].text == symbol;
}

template <std::size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& words) {
    return std::ranges::find(words, text) != words.end();
}

// Words that can stand where a table is expected but name none: keywords, row-set functions, and
// the inserted and deleted row sets of T-SQL. The array size is written out, so adding a word
// means raising it; a size too large would leave empty entries at the end.
constexpr std::array<std::string_view, 21> kNotTables{
    "(",       "on",       "as",       "set",        "dual",       "with",         "table",
    "where",   "range",    "select",   "values",     "unnest",     "lateral",      "deleted",
    "explode", "openjson", "inserted", "openrowset", "json_table", "string_split", ""};

// Words that may directly follow a table without being its alias. Without them "FROM a JOIN b"
// would make join an alias of a.
constexpr std::array<std::string_view, 32> kAliasStopWords{
    "on",     "as",     "set",    "for",    "join",   "left",   "full",    "when",    "with",    "into",     "then",
    "where",  "inner",  "right",  "cross",  "outer",  "group",  "order",   "union",   "limit",   "pivot",    "using",
    "having", "select", "values", "except", "option", "output", "unpivot", "lateral", "natural", "intersect"};

// What may stand between CREATE and the kind of object; creation_rule skips these in any order and
// number.
constexpr std::array<std::string_view, 16> kCreationModifiers{
    "or",      "if",      "not",      "temp",      "live",      "global",    "exists",       "unique",
    "replace", "refresh", "external", "temporary", "streaming", "clustered", "materialized", "nonclustered"};

// Used by the join pass alone: these words are neither a table nor an alias there, and they end
// the search for a table's USING.
constexpr std::array<std::string_view, 38> kClauseWords{
    "on",          "where",  "join",      "inner", "left",   "right",  "full",    "cross",   "outer",   "group",
    "order",       "using",  "set",       "when",  "union",  "limit",  "having",  "natural", "lateral", "qualify",
    "window",      "select", "from",      "into",  "values", "with",   "and",     "or",      "pivot",   "unpivot",
    "tablesample", "except", "intersect", "minus", "fetch",  "offset", "matched", "then"};

std::set<std::string> cte_names_of(const Tokens& tokens) {
    std::set<std::string> names;
    // Looks for "name AS (" after WITH, after a comma, or one word further on as in WITH RECURSIVE
    // t AS (. In "WITH a AS (...), b AS (...)" a is found through WITH and b through the comma.
    // The names hold for the whole text, not for one statement.
    for (std::size_t i = 1; i + 2 < tokens.size(); ++i) {
        if (!is_name(tokens, i) || !is_word(tokens, i + 1, "as") || !is_symbol(tokens, i + 2, "(")) continue;
        if (is_symbol(tokens, i - 1, ",") || is_word(tokens, i - 1, "with") ||
            (i >= 2 && is_word(tokens, i - 2, "with")))
            names.insert(tokens[i].text);
    }
    return names;
}

// pg_dump and view definitions write "FROM ((a JOIN b ...": the table follows the opening
// parentheses; a parenthesis before SELECT, VALUES or WITH opens a subquery instead.
std::size_t past_grouping_parentheses(const Tokens& tokens, std::size_t at) {
    // For "FROM ((a" this stops at a; for "FROM ((SELECT" it stops at the inner parenthesis, which
    // is no name, so the callers record nothing and the subquery's own FROM is met later.
    while (is_symbol(tokens, at, "(") && !is_word(tokens, at + 1, "select") && !is_word(tokens, at + 1, "values") &&
           !is_word(tokens, at + 1, "with"))
        ++at;
    return at;
}

// For each token, whether a comma after a table there names the next table: outside brackets or
// in a subquery's, never in a call's ("EXTRACT(YEAR FROM d), name" lists columns).
std::vector<bool> comma_lists_tables(const Tokens& tokens) {
    std::vector<bool> lists(tokens.size(), true);
    std::vector<bool> open;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Set before the bracket is pushed or popped, so only the innermost open bracket decides.
        // In "EXTRACT(YEAR FROM d), name" the FROM lies in a call's bracket and gets false. A
        // stray closing bracket is ignored.
        lists[i] = open.empty() || open.back();
        if (is_symbol(tokens, i, "(")) {
            open.push_back(is_word(tokens, i + 1, "select") || is_word(tokens, i + 1, "with") ||
                           is_word(tokens, i + 1, "values"));
        } else if (is_symbol(tokens, i, ")") && !open.empty()) {
            open.pop_back();
        }
    }
    return lists;
}

// Where the table named at `at` ends: past its alias and a table hint such as WITH (NOLOCK).
std::size_t past_table(const Tokens& tokens, std::size_t at) {
    // For "a AS x WITH (NOLOCK), b" this steps over a, AS and x, then over the hint up to its
    // first closing parenthesis, and returns the comma. With an unclosed hint the result lies past
    // the last token, which the callers' checks accept.
    std::size_t q = at + 1;
    if (is_word(tokens, q, "as")) q += is_name(tokens, q + 1) ? 2 : 1;
    else if (is_name(tokens, q) && !one_of(tokens[q].text, kAliasStopWords)) ++q;
    if (is_word(tokens, q, "with") && is_symbol(tokens, q + 1, "(")) {
        std::size_t close = q + 2;
        while (close < tokens.size() && !is_symbol(tokens, close, ")")) ++close;
        q = close + 1;
    }
    return q;
}

// The tables listed after the one at `first` in "FROM a x, b y, c": their positions, in order.
std::vector<std::size_t> comma_joined_tables(const Tokens& tokens, std::size_t first) {
    std::vector<std::size_t> positions;
    // Each step goes past a table and a comma, so the loop moves forward and ends. A subquery or a
    // function call in the list ends it too, as neither is a plain table name.
    for (std::size_t at = first; is_symbol(tokens, past_table(tokens, at), ",");) {
        at = past_table(tokens, at) + 1;
        if (!is_name(tokens, at) || is_symbol(tokens, at + 1, "(")) break;
        positions.push_back(at);
    }
    return positions;
}

// FETCH [NEXT | PRIOR | FIRST | LAST | ABSOLUTE n | RELATIVE n] FROM names a cursor, not a table.
bool is_fetch_from(const Tokens& tokens, std::size_t from) {
    // Without this test "FETCH NEXT FROM cur" would record the cursor cur as a table that is read.
    if (from >= 1 && is_word(tokens, from - 1, "fetch")) return true;
    if (from >= 2 && is_word(tokens, from - 2, "fetch")) {
        const std::string& orientation = tokens[from - 1].text;
        return orientation == "next" || orientation == "prior" || orientation == "first" || orientation == "last";
    }
    return from >= 3 && is_word(tokens, from - 3, "fetch") &&
           (is_word(tokens, from - 2, "absolute") || is_word(tokens, from - 2, "relative"));
}

// CREATE USER u FROM LOGIN l, FROM EXTERNAL PROVIDER, FROM CERTIFICATE c and CREATE LOGIN l FROM
// WINDOWS name where an account comes from, not a table.
bool is_account_from(const Tokens& tokens, std::size_t from) {
    // Expects exactly three tokens before FROM, as in CREATE USER u FROM: the verb, USER or LOGIN,
    // and the account.
    if (from < 3 || !(is_word(tokens, from - 3, "create") || is_word(tokens, from - 3, "alter"))) return false;
    return is_word(tokens, from - 2, "user") || is_word(tokens, from - 2, "login");
}

// Past T-SQL's TOP (n) [PERCENT] of a DELETE or an UPDATE at `at`, which names no table.
std::size_t past_row_limit(const Tokens& tokens, std::size_t at) {
    // For "DELETE TOP (10) PERCENT FROM t" the result is the position of FROM. Without TOP and its
    // parenthesis the position comes back unchanged.
    if (!is_word(tokens, at, "top") || !is_symbol(tokens, at + 1, "(")) return at;
    std::size_t close = at + 2;
    while (close < tokens.size() && !is_symbol(tokens, close, ")")) ++close;
    return is_word(tokens, close + 1, "percent") ? close + 2 : close + 1;
}

// For each token, how many brackets are open around it.
std::vector<std::size_t> bracket_depths(const Tokens& tokens) {
    std::vector<std::size_t> depths(tokens.size(), 0);
    std::size_t depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Closing before and opening after the assignment gives both brackets the depth outside
        // them: "( a )" has depths 0, 1, 0. The check for zero keeps a stray closing bracket from
        // wrapping the unsigned count.
        if (is_symbol(tokens, i, ")") && depth > 0) --depth;
        depths[i] = depth;
        if (is_symbol(tokens, i, "(")) ++depth;
    }
    return depths;
}

// Where an alias was given: its token position, and what it stands for (a table, or a temporary
// table, a table variable or a CTE, which name no table).
struct AliasMark {
    std::size_t position = 0;
    std::string alias;
    std::string stands_for;
};

// The first pass and its state. Tokens, CTE names and result are references, so they must outlive
// the walk, and the object is filled by braces in field order. The walk adds aliases, deletion
// positions and pending targets as it meets them; the pending ones are settled at the end of
// run().
struct Walk {
    const Tokens& tokens;
    const std::set<std::string>& ctes;
    SqlLineage& result;
    std::vector<AliasMark> aliases;
    // Tokens a DELETE has already accounted for. They are entered before the walk reaches the
    // statement's FROM, so that source_rule does not count the deleted table as read.
    std::set<std::size_t> delete_positions;
    // UPDATE and DELETE targets named by a word that may be an alias: the word's position.
    std::vector<std::size_t> pending_targets;
    // The token at which each name was first recorded.
    std::map<std::string, std::size_t> first_at;

    // The smallest position wins, not the first call: a pending target is noted after the walk
    // although it stands before its FROM. In "UPDATE s SET x = 1 FROM dbo.sales AS s" the table
    // moves from its FROM back to the s after UPDATE.
    void note(const std::string& name, std::size_t position) {
        auto [at, added] = first_at.try_emplace(name, position);
        if (!added && position < at->second) at->second = position;
    }

    void target(std::size_t position) {
        add_target_table(tokens, ctes, position, result);
        if (!is_name(tokens, position)) return;
        const std::string name(strip_live_prefix(tokens[position].text));
        // add_target_table may refuse the name without saying so, so the result is consulted
        // before a position is noted.
        if (result.targets.contains(name)) note(name, position);
    }

    // What the alias at `position` stands for in its statement: the alias given at the same bracket
    // depth after it (T-SQL names the target before its FROM), else the last one given before it;
    // the word itself when it is no alias.
    std::string resolve_alias(std::size_t position, const std::vector<std::size_t>& depths) const {
        // With "UPDATE s ... FROM a AS s; UPDATE s ... FROM b AS s" the first s finds a and the
        // second finds b, because an alias given later goes before an earlier one. The depth keeps
        // an alias inside a subquery from answering for the outer statement. This needs the marks
        // in text order for each alias.
        const std::string& word = tokens[position].text;
        const AliasMark* before = nullptr;
        for (const auto& mark : aliases) {
            if (mark.alias != word) continue;
            if (mark.position < position) {
                before = &mark;
                continue;
            }
            if (depths[mark.position] == depths[position]) return mark.stands_for;
        }
        return before != nullptr ? before->stands_for : word;
    }

    void source_rule(std::size_t s, bool may_be_function) {
        if (!is_name(tokens, s)) return;
        const std::string& name = tokens[s].text;
        // A name followed by a parenthesis is a table function, not a table. STREAM(name) passes
        // false, as there the name already stands inside the parentheses.
        if (may_be_function && is_symbol(tokens, s + 1, "(")) return;
        if (delete_positions.contains(s)) return;
        std::optional<std::string> alias;
        if (is_word(tokens, s + 1, "as")) {
            if (is_name(tokens, s + 2)) alias = tokens[s + 2].text;
        } else if (is_name(tokens, s + 1)) {
            alias = tokens[s + 1].text;
        }
        if (alias && one_of(*alias, kAliasStopWords)) alias.reset();
        const std::string table(strip_live_prefix(name));
        // An alias of a temporary table, a table variable or a CTE still names it, so that
        // "UPDATE cc ... FROM #changes AS cc" does not take the alias for a table.
        const std::size_t alias_at = is_word(tokens, s + 1, "as") ? s + 2 : s + 1;
        if (alias && (name.starts_with('#') || name.starts_with('@') || ctes.contains(name)))
            aliases.push_back({alias_at, *alias, name});
        // Must come after the alias above is stored, since "#changes" fails this test and its
        // alias would be lost. The name is tested again without its prefix, so that "live.set"
        // does not record set.
        if (!is_table_name(name) || ctes.contains(name) || !is_table_name(table)) return;
        if (alias) aliases.push_back({alias_at, *alias, table});
        result.sources.insert(table);
        note(table, s);
    }

    // DELETE o FROM t AS o, and DELETE FROM o FROM t o: `name_at` may be an alias. When the FROM
    // right after names the table under it, that table is the target and not read.
    void delete_by_name(std::size_t name_at) {
        // In "DELETE o FROM t AS o" name_at is o, its FROM is one further and t two further. As t
        // is followed by o, t becomes the target and both positions are barred from the sources.
        // In "DELETE o FROM a JOIN t AS o" the table after FROM is not o, so o waits for
        // resolve_alias.
        const std::size_t table_at = past_grouping_parentheses(tokens, name_at + 2);
        const std::string& name = tokens[name_at].text;
        const bool same = is_name(tokens, table_at) &&
                          (tokens[table_at].text == name || is_word(tokens, table_at + 1, name) ||
                           (is_word(tokens, table_at + 1, "as") && is_word(tokens, table_at + 2, name)));
        delete_positions.insert(name_at);
        if (same) {
            delete_positions.insert(table_at);
            target(table_at);
            return;
        }
        pending_targets.push_back(name_at);
    }

    // The account of MySQL's DEFINER = user: `root`@`localhost`, 'app'@'%', root@host or
    // CURRENT_USER(), the user starting at `k`.
    std::size_t past_definer(std::size_t k) const {
        // Steps over the user first. The tokenizer gives root@host as one name, which needs
        // nothing more; a quoted user leaves "@" and the quoted host as two tokens, or "@host" as
        // one.
        ++k;
        if (is_symbol(tokens, k, "(") && is_symbol(tokens, k + 1, ")")) k += 2;
        if (is_name(tokens, k) && tokens[k].text.starts_with('@')) k += tokens[k].text == "@" ? 2 : 1;
        return k;
    }

    // Returns where the walk goes on. For a view or table that is the token after CREATE, so the
    // FROM of a CREATE TABLE ... AS SELECT is still walked. A temporary view or table is no
    // target.
    std::size_t creation_rule(std::size_t j) {
        std::size_t e = j + 1;
        bool temporary = false;
        while (true) {
            if (is_name(tokens, e) && one_of(tokens[e].text, kCreationModifiers)) {
                if (tokens[e].text == "temp" || tokens[e].text == "temporary") temporary = true;
                ++e;
            } else if (is_word(tokens, e, "algorithm") && is_symbol(tokens, e + 1, "=")) {
                // Three tokens each: ALGORITHM, the equals sign and its value here, and SQL
                // SECURITY with its value below.
                e += 3;
            } else if (is_word(tokens, e, "definer") && is_symbol(tokens, e + 1, "=")) {
                e = past_definer(e + 2);
            } else if (is_word(tokens, e, "sql") && is_word(tokens, e + 1, "security")) {
                e += 3;
            } else {
                break;
            }
        }
        if (e >= tokens.size()) return j + 1;
        if ((is_word(tokens, e, "view") || is_word(tokens, e, "table")) && !temporary) {
            std::size_t k = e + 1;
            while (is_word(tokens, k, "if") || is_word(tokens, k, "not") || is_word(tokens, k, "exists")) ++k;
            target(k);
            return j + 1;
        }
        static constexpr std::array<std::string_view, 5> kSkipped{"proc", "index", "trigger", "function", "procedure"};
        // Resumes after the routine's or index's own name, which is thus not taken for a keyword;
        // the body is still walked.
        if (is_name(tokens, e) && one_of(tokens[e].text, kSkipped)) return e + 2;
        return j + 1;
    }

    void call_rule(std::size_t j) {
        // EXECUTE AS OWNER (a routine's or a statement's context) and GRANT EXECUTE ON run nothing.
        if (is_word(tokens, j + 1, "as") || is_word(tokens, j + 1, "on")) return;
        std::size_t k = j + 1;
        // "EXEC @rc = dbo.p" keeps the return code in a variable, so the routine is the third
        // token after EXEC.
        if (is_name(tokens, j + 1) && tokens[j + 1].text.starts_with('@') && is_symbol(tokens, j + 2, "=")) k = j + 3;
        if (!is_name(tokens, k)) return;
        const std::string& name = tokens[k].text;
        // A variable names no fixed routine, and sp_executesql and the sys schema are the server's
        // own, so none is recorded as a call. EXEC ('...') has already been turned away, since a
        // parenthesis is no name.
        if (name.starts_with('@') || name.starts_with("sp_executesql") || name.starts_with("sys.")) return;
        result.calls.insert(name);
        note(name, k);
    }

    void run() {
        const std::vector<bool> comma_lists = comma_lists_tables(tokens);
        std::size_t j = 0;
        while (j < tokens.size()) {
            if (tokens[j].kind != SqlTokenKind::name) {
                ++j;
                continue;
            }
            const std::string& word = tokens[j].text;
            // Tells SELECT ... FOR UPDATE and ON DELETE CASCADE, which change no table themselves,
            // from real UPDATE and DELETE statements.
            const bool after_for_or_on = j > 0 && (is_word(tokens, j - 1, "for") || is_word(tokens, j - 1, "on"));
            std::size_t next = j + 1;
            if ((word == "from" && !is_fetch_from(tokens, j) && !is_account_from(tokens, j)) || word == "join" ||
                word == "using") {
                if (is_word(tokens, j + 1, "stream") && is_symbol(tokens, j + 2, "(")) {
                    source_rule(j + 3, false);
                } else {
                    // USING keeps its parenthesis: in "JOIN b USING (id)" id is a column, and
                    // skipping the parenthesis would record it as a table.
                    const std::size_t first = word == "using" ? j + 1 : past_grouping_parentheses(tokens, j + 1);
                    source_rule(first, true);
                    if (word == "from" && comma_lists[j])
                        for (const std::size_t more : comma_joined_tables(tokens, first)) source_rule(more, true);
                }
            } else if (word == "into") {
                // INSERT INTO and MERGE INTO are handled by their own branches, so what remains is
                // SELECT ... INTO t, which creates or fills t.
                if (!(j > 0 && (is_word(tokens, j - 1, "merge") || is_word(tokens, j - 1, "insert")))) target(j + 1);
            } else if (word == "merge") {
                target(is_word(tokens, j + 1, "into") ? j + 2 : j + 1);
            } else if (word == "insert") {
                std::size_t k = is_word(tokens, j + 1, "into") || is_word(tokens, j + 1, "overwrite") ? j + 2 : j + 1;
                if (is_word(tokens, k, "table")) ++k;
                target(k);
            } else if (word == "update") {
                const std::size_t k = past_row_limit(tokens, j + 1);
                // Two names in a row are wanted, the table and SET or an alias. In a MERGE's
                // "UPDATE SET x = 1" the word set itself becomes pending and is dropped after the
                // walk, as it is in kNotTables.
                if (!after_for_or_on && is_name(tokens, k) && is_name(tokens, k + 1)) pending_targets.push_back(k);
            } else if (word == "delete") {
                if (!after_for_or_on) {
                    const std::size_t limit_end = past_row_limit(tokens, j + 1);
                    const std::size_t k = is_word(tokens, limit_end, "from") ? limit_end + 1 : limit_end;
                    // A second FROM after the name means the name may be an alias; otherwise
                    // "DELETE FROM t WHERE ..." names its table directly.
                    if (is_name(tokens, k) && is_word(tokens, k + 1, "from")) {
                        delete_by_name(k);
                    } else {
                        delete_positions.insert(k);
                        target(k);
                    }
                }
            } else if (word == "truncate") {
                if (is_word(tokens, j + 1, "table")) target(j + 2);
            } else if (word == "create" || word == "replace") {
                next = creation_rule(j);
            } else if (word == "alter") {
                static constexpr std::array<std::string_view, 4> kObjects{"proc", "view", "function", "procedure"};
                if (is_name(tokens, j + 1) && one_of(tokens[j + 1].text, kObjects)) next = j + 3;
            } else if (word == "exec" || word == "execute" || word == "call") {
                call_rule(j);
            }
            j = next;
        }
        const std::vector<std::size_t> depths = bracket_depths(tokens);
        // Runs after the loop because each alias must be known by then. An alias of a temporary
        // table or a CTE resolves to that name and is dropped here, so "UPDATE cc ... FROM
        // #changes AS cc" records no target.
        for (const std::size_t position : pending_targets) {
            const std::string table = resolve_alias(position, depths);
            if (!is_table_name(table) || ctes.contains(table) || !is_table_name(strip_live_prefix(table))) continue;
            const std::string name(strip_live_prefix(table));
            result.targets.insert(name);
            note(name, position);
        }
    }
};

// The second pass, for column pairs. It collects the tables and their aliases first, then the
// tables that UPDATE names, and only then reads the equalities and USING lists, since "a.id =
// b.id" can be resolved only with every alias known. Its aliases are kept by name for the whole
// text, so the last one given wins.
std::set<JoinPair> extract_sql_joins(const Tokens& tokens) {
    std::set<JoinPair> joins;
    std::map<std::string, std::string> aliases;
    std::vector<std::pair<std::size_t, std::string>> references;
    // Aliases of what is no table (a temporary table, a table variable): "UPDATE cc" names no
    // table when a later "FROM #changes AS cc" says what cc stands for.
    std::set<std::string> other_aliases;
    auto add_reference = [&](std::size_t p) {
        if (!is_name(tokens, p)) return;
        const std::string& name = tokens[p].text;
        if (name.starts_with('#') || name.starts_with('@')) {
            const std::size_t alias_at = is_word(tokens, p + 1, "as") ? p + 2 : p + 1;
            if (is_name(tokens, alias_at)) other_aliases.insert(tokens[alias_at].text);
        }
        if (!is_table_name(name) || one_of(name, kClauseWords)) return;
        const std::string table(strip_live_prefix(name));
        references.emplace_back(p, table);
        aliases[table] = table;
        const auto dot = table.rfind('.');
        // Lets "orders.id" find dbo.orders. An entry that already exists is kept, so the short
        // name does not displace an earlier alias, whereas an explicit alias below does overwrite.
        aliases.try_emplace(dot == std::string::npos ? table : table.substr(dot + 1), table);
        const std::size_t alias_at = is_word(tokens, p + 1, "as") ? p + 2 : p + 1;
        if (is_name(tokens, alias_at)) {
            const std::string& alias = tokens[alias_at].text;
            if (alias.find('.') == std::string::npos && !one_of(alias, kClauseWords)) aliases[alias] = table;
        }
    };
    const std::vector<bool> comma_lists = comma_lists_tables(tokens);
    std::vector<std::size_t> updated;
    for (std::size_t r = 0; r < tokens.size(); ++r) {
        if (tokens[r].kind != SqlTokenKind::name) continue;
        const std::string& word = tokens[r].text;
        if (word == "from" && (is_fetch_from(tokens, r) || is_account_from(tokens, r))) continue;
        if (word == "from" || word == "join") {
            const std::size_t p = past_grouping_parentheses(tokens, r + 1);
            add_reference(p);
            if (word == "from" && comma_lists[r])
                for (const std::size_t more : comma_joined_tables(tokens, p)) add_reference(more);
        } else if (word == "update") {
            updated.push_back(past_row_limit(tokens, r + 1));
        } else if (word == "using" || word == "into") {
            add_reference(r + 1);
        } else if (word == "merge") {
            add_reference(is_word(tokens, r + 1, "into") ? r + 2 : r + 1);
        }
    }
    // What an UPDATE names is known once every FROM has given its aliases.
    for (const std::size_t p : updated) {
        if (!is_name(tokens, p)) continue;
        const auto alias = aliases.find(tokens[p].text);
        // Skips a name that stands for another table, which already has its reference through
        // FROM. A name that is unknown or maps to itself is a table of its own, as t in "UPDATE t
        // SET ... FROM s WHERE t.id = s.id".
        if (other_aliases.contains(tokens[p].text) || (alias != aliases.end() && alias->second != alias->first))
            continue;
        add_reference(p);
    }
    std::vector<std::string> tables;
    tables.reserve(references.size());
    for (const auto& reference : references) tables.push_back(reference.second);

    // Marks the assignments after SET, whose equals signs join nothing. In "UPDATE a SET a.x = b.x
    // FROM b WHERE a.id = b.id" the x pair lies in the marked part and only the id pair is kept.
    std::vector<bool> in_set(tokens.size(), false);
    bool flag = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto& token = tokens[i];
        if (token.kind == SqlTokenKind::name) {
            if (token.text == "set") flag = true;
            else if (token.text == "when" || token.text == "from" || token.text == "where" || token.text == "output" ||
                     token.text == "returning")
                flag = false;
        } else if (token.kind == SqlTokenKind::symbol && token.text == ";") {
            flag = false;
        }
        in_set[i] = flag;
    }
    for (std::size_t i = 1; i + 2 <= tokens.size() && i + 1 < tokens.size(); ++i) {
        if (!is_symbol(tokens, i, "=") || in_set[i]) continue;
        // The tokens before the equals sign rule out "!=", ":=", "<=" and ">=", which arrive as
        // two symbols.
        if (is_symbol(tokens, i - 1, "!") || is_symbol(tokens, i - 1, ":") || is_symbol(tokens, i - 1, "<") ||
            is_symbol(tokens, i - 1, ">"))
            continue;
        if (!is_name(tokens, i - 1) || !is_name(tokens, i + 1)) continue;
        auto left = resolve_column_ref(aliases, tables, tokens[i - 1].text);
        auto right = resolve_column_ref(aliases, tables, tokens[i + 1].text);
        if (left && right) add_join_key(joins, std::move(*left), std::move(*right));
    }
    // A USING list pairs its table with the reference just before it: "FROM a JOIN b x USING (id,
    // day)" gives a and b joined on id and on day. The loop below steps over the alias x and stops
    // at USING, which is a clause word.
    for (std::size_t n = 1; n < references.size(); ++n) {
        std::size_t at = references[n].first + 1;
        while (is_name(tokens, at) && !one_of(tokens[at].text, kClauseWords)) ++at;
        if (!is_word(tokens, at, "using") || !is_symbol(tokens, at + 1, "(")) continue;
        std::size_t c = at + 2;
        while (is_name(tokens, c)) {
            add_join_key(joins, {references[n - 1].second, tokens[c].text}, {references[n].second, tokens[c].text});
            if (!is_symbol(tokens, c + 1, ",")) break;
            c += 2;
        }
    }
    return joins;
}

} // namespace

std::vector<SqlToken> tokenize_sql(std::string_view text) { return Tokenizer(text).run(); }

// Expects lower-case text, as the tokenizer gives it. Temporary tables, table variables and the
// system catalogs are no tables here, and information_schema is caught behind a database name too.
// Numbers are name tokens, so the first character must be a letter, an underscore or the brace of
// a placeholder.
bool is_table_name(std::string_view text) {
    if (text.empty()) return false;
    if (text.front() == '#' || text.front() == '@') return false;
    if (text.starts_with("sys.") || text.starts_with("information_schema.") ||
        text.find("information_schema.") != std::string_view::npos)
        return false;
    if (one_of(text, kNotTables)) return false;
    const auto first = base::decode_char(text, 0);
    if (first.code < 0x80) {
        const char c = static_cast<char>(first.code);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '{';
    }
    return first.code != base::kInvalidByte && base::is_alphanumeric(first.code) &&
           !(first.code >= 0x30 && first.code <= 0x39);
}

// "live." is the schema pipelines use for their own tables, so live.orders and orders count as one
// table. The result points into the argument, which has to stay alive; callers that keep the name
// copy it.
std::string_view strip_live_prefix(std::string_view text) {
    if (text.starts_with("live.")) text.remove_prefix(5);
    return text;
}

void add_target_table(const std::vector<SqlToken>& tokens, const std::set<std::string>& cte_names, std::size_t position,
                      SqlLineage& result) {
    if (!is_name(tokens, position)) return;
    const std::string& text = tokens[position].text;
    if (!is_table_name(text) || cte_names.contains(text)) return;
    // "live.set" must not leave the keyword "set" as a table.
    const std::string_view table = strip_live_prefix(text);
    if (!is_table_name(table)) return;
    result.targets.insert(std::string(table));
}

std::optional<ColumnRef> resolve_column_ref(const std::map<std::string, std::string>& aliases,
                                            const std::vector<std::string>& tables, std::string_view reference) {
    // Splits at the last dot: "dbo.orders.id" is column id of dbo.orders. A column without a
    // qualifier gives none, as nothing says which table it belongs to.
    const auto dot = reference.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string qualifier(reference.substr(0, dot));
    std::string column(reference.substr(dot + 1));
    if (const auto found = aliases.find(qualifier); found != aliases.end()) return ColumnRef{found->second, column};
    for (const auto& table : tables) {
        // The dot before the match keeps whole parts together: orders fits dbo.orders but not
        // dbo.reorders, which merely ends the same way. The first table in the list that fits is
        // taken.
        if (table == qualifier || (table.size() > qualifier.size() && table.ends_with(qualifier) &&
                                   table[table.size() - qualifier.size() - 1] == '.'))
            return ColumnRef{table, std::move(column)};
    }
    return std::nullopt;
}

void add_join_key(std::set<JoinPair>& joins, ColumnRef first, ColumnRef second) {
    // A table joined to itself is dropped. The pair is then ordered by table name, so that a.id =
    // b.id and b.id = a.id become one entry in the set.
    if (first.table == second.table || first.column.empty() || second.column.empty()) return;
    if (second.table < first.table) std::swap(first, second);
    joins.insert({std::move(first), std::move(second)});
}

void merge_sql_scan(SqlLineage& into, SqlLineage&& from) {
    // Set nodes are moved over rather than copied, and a name already in the target stays behind
    // in the source, which should not be used afterwards.
    into.sources.merge(from.sources);
    into.targets.merge(from.targets);
    into.calls.merge(from.calls);
    into.joins.merge(from.joins);
}

std::vector<std::string> join_key_texts(const std::set<JoinPair>& joins) {
    std::vector<std::string> texts;
    texts.reserve(joins.size());
    for (const auto& join : joins)
        texts.push_back(join.left.table + "#" + join.left.column + "=" + join.right.table + "#" + join.right.column);
    return texts;
}

std::string join_with_semicolon(const std::set<JoinPair>& joins) {
    // The texts follow the set's order, so equal joins give the same string, such as
    // "a#id=b#a_id;a#id=c#a_id", and no joins give an empty one.
    std::string out;
    for (const auto& text : join_key_texts(joins)) {
        if (!out.empty()) out.push_back(';');
        out.append(text);
    }
    return out;
}

// The order matters: the walk needs the CTE names from the start, and offsets can be looked up
// only once it has settled its pending targets. The offsets are bytes into the given text, one for
// each recorded name.
PlacedSqlLineage scan_sql_placed(std::string_view text) {
    std::vector<std::size_t> starts;
    const Tokens tokens = Tokenizer(text).run(&starts);
    const auto ctes = cte_names_of(tokens);
    PlacedSqlLineage placed;
    Walk walk{tokens, ctes, placed.lineage, {}, {}, {}, {}};
    walk.run();
    placed.lineage.joins = extract_sql_joins(tokens);
    for (const auto& [name, position] : walk.first_at) placed.offsets.emplace(name, starts[position]);
    return placed;
}

SqlLineage scan_sql(std::string_view text) { return std::move(scan_sql_placed(text).lineage); }

// A cheap guess for string literals: the first word must be a SQL verb and a clause word must
// follow. "INSERT INTO stage.t SELECT * FROM raw.t" passes with insert and into, while "update the
// settings" has no clause word and fails.
bool looks_like_sql(std::string_view text) {
    // Words split at any white space, so a FROM at a line start of multi-line SQL counts.
    std::vector<std::string> words;
    {
        const std::string lowered = base::to_lower(text);
        std::size_t at = 0;
        std::string word;
        while (at < lowered.size()) {
            const auto c = base::decode_char(lowered, at);
            if (c.code != base::kInvalidByte && base::is_white_space(c.code)) {
                // The moved-from string is cleared right after, so the next word starts empty
                // whatever the move left behind.
                if (!word.empty()) words.push_back(std::move(word));
                word.clear();
            } else {
                word.append(lowered, at, c.length);
            }
            at += c.length;
        }
        if (!word.empty()) words.push_back(std::move(word));
    }
    if (words.size() < 2) return false;
    static constexpr std::array<std::string_view, 10> kStarts{"select", "insert", "update",   "delete", "merge",
                                                              "with",   "create", "truncate", "exec",   "call"};
    if (!one_of(words[0], kStarts)) return false;
    static constexpr std::array<std::string_view, 5> kClauses{"from", "into", "set", "table", "using"};
    bool clause = words[0] == "exec" || words[0] == "call";
    // The last word is not looked at, because a clause word counts only with something after it:
    // "select a from" is not enough. EXEC and CALL need no clause.
    for (std::size_t i = 1; i + 1 < words.size() && !clause; ++i) clause = one_of(words[i], kClauses);
    if (!clause) return false;
    static constexpr std::array<std::string_view, 4> kProseLeads{"from", "into", "update", "table"};
    static constexpr std::array<std::string_view, 8> kArticles{"a", "an", "my", "the", "our", "this", "that", "your"};
    // Sorts out prose that got this far: "select an option from the list" has a verb and from, but
    // "from the" gives it away.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (one_of(words[i], kProseLeads) && one_of(words[i + 1], kArticles)) return false;
    }
    return true;
}

} // namespace quav::core::scan
