// The SQL lineage scanner: which tables a piece of SQL reads and writes, which procedures it
// calls and which column pairs of two tables it compares. Keyword rules over a token stream,
// not a parser: any dialect, any fragment, several statements at once, and it never fails.
#pragma once

#include <compare>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::scan {

enum class SqlTokenKind : std::uint8_t { name, string, symbol };

struct SqlToken {
    SqlTokenKind kind = SqlTokenKind::symbol;
    std::string text; // a name: lower-cased parts joined by "."; a string: its content

    friend bool operator==(const SqlToken&, const SqlToken&) = default;
};

struct ColumnRef {
    std::string table;
    std::string column;

    friend auto operator<=>(const ColumnRef&, const ColumnRef&) = default;
};

// The table sorting first on the left; the two tables differ and neither column is empty.
struct JoinPair {
    ColumnRef left;
    ColumnRef right;

    friend auto operator<=>(const JoinPair&, const JoinPair&) = default;
};

struct SqlLineage {
    std::set<std::string> sources;
    std::set<std::string> targets;
    std::set<std::string> calls;
    std::set<JoinPair> joins;

    friend bool operator==(const SqlLineage&, const SqlLineage&) = default;
};

// A scan with where each name of its sources, targets and calls stands in the text: the byte
// offset of the first token that reads, writes or calls it (never a string or a comment).
struct PlacedSqlLineage {
    SqlLineage lineage;
    std::map<std::string, std::size_t> offsets;
};

[[nodiscard]] std::vector<SqlToken> tokenize_sql(std::string_view text);
[[nodiscard]] SqlLineage scan_sql(std::string_view text);
[[nodiscard]] PlacedSqlLineage scan_sql_placed(std::string_view text);
// Whether a string literal of source code is SQL worth scanning (and not prose).
[[nodiscard]] bool looks_like_sql(std::string_view text);

[[nodiscard]] bool is_table_name(std::string_view text);
// Without one leading "live.".
[[nodiscard]] std::string_view strip_live_prefix(std::string_view text);

// The word at `position`, when it can name a table and names no common table expression, into
// `targets` (a leading "live." dropped).
void add_target_table(const std::vector<SqlToken>& tokens, const std::set<std::string>& cte_names, std::size_t position,
                      SqlLineage& result);
// "alias.column" or "table.column" to its table and column.
[[nodiscard]] std::optional<ColumnRef> resolve_column_ref(const std::map<std::string, std::string>& aliases,
                                                          const std::vector<std::string>& tables,
                                                          std::string_view reference);
void add_join_key(std::set<JoinPair>& joins, ColumnRef first, ColumnRef second);
void merge_sql_scan(SqlLineage& into, SqlLineage&& from);
// "left#col=right#col", one per join, in set order.
[[nodiscard]] std::vector<std::string> join_key_texts(const std::set<JoinPair>& joins);
[[nodiscard]] std::string join_with_semicolon(const std::set<JoinPair>& joins);

} // namespace quav::core::scan
