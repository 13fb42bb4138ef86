// What one row of a database query result becomes for the database connectors: the cells read,
// their fallbacks and the rows dropped. The queries and what the connectors make of the rows
// are theirs. Only the per-catalog query list can fail, with its builder's message.
#pragma once

#include "base/try.hpp"
#include "core/model/core_error.hpp"

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::connectors {

using OptionalCells = std::vector<std::optional<std::string>>;

// A query result as the warehouse readers hold it: column names and rows of optional cells,
// a cell looked up by its column's position (a short row reads as no value).
struct Rows {
    std::vector<std::string> columns;
    std::vector<OptionalCells> rows;
};

// The first column named `name`, ASCII letters compared without case.
[[nodiscard]] std::optional<std::size_t> column_index(const std::vector<std::string>& columns, std::string_view name);

// The cell trimmed; none when the column is missing, the cell absent or empty, or "null" in any
// letter case.
[[nodiscard]] std::optional<std::string_view> row_text(const std::vector<std::string>& columns,
                                                       const OptionalCells& row, std::string_view name);
// A present cell's text as `row_text` gives it.
[[nodiscard]] std::optional<std::string_view> cell_row_text(std::string_view text);
// The same by the column's place (from `column_index`), for readers of many rows. Most cells
// begin and end with a visible ASCII character and are not four bytes long, so they have
// nothing to trim and cannot be "null": those are answered in line, where a call for every cell
// of millions of column rows took a sixth of reading them.
[[nodiscard]] inline std::optional<std::string_view> row_text_at(const OptionalCells& row,
                                                                 std::optional<std::size_t> at) {
    if (!at || *at >= row.size() || !row[*at]) return std::nullopt;
    const std::string_view text = *row[*at];
    const auto visible = [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
    };
    if (text.size() != 4 && !text.empty() && visible(text.front()) && visible(text.back())) return text;
    return cell_row_text(text);
}

// The row's "name" cell unless it is empty, SNOWFLAKE or a SNOWFLAKE_SAMPLE… database.
[[nodiscard]] std::optional<std::string> is_user_snowflake_database(const OptionalCells& row,
                                                                    const std::vector<std::string>& columns);

// Each name upper-cased as a quoted SQL literal, quotes doubled: o'hare gives 'O''HARE'.
[[nodiscard]] std::vector<std::string> snowflake_database_literals(const std::vector<std::string>& names);

// A SQL Server cell as the driver hands it over: character data with its text, or another
// type; a NULL has no text either way.
struct SqlServerCell {
    enum class Type : std::uint8_t { character, other };
    Type type = Type::other;
    std::optional<std::string> text;
};

// Character cells as text; NULLs and every other type absent (no conversion is tried).
[[nodiscard]] OptionalCells sqlserver_row_cells(const std::vector<SqlServerCell>& row);

// Simple-query cells arrive as text; a NULL is the empty text.
[[nodiscard]] std::vector<std::string> postgres_row_cells(const OptionalCells& row);

using CatalogSchemaPairs = std::set<std::pair<std::string, std::string>>;

// (table_catalog, table_schema) of every row, each pair once, sorted.
[[nodiscard]] CatalogSchemaPairs catalog_schema_pairs(const Rows& rows);

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// (catalog, query) for every catalog scope in order; the first scope the builder refuses ends
// the list with the builder's message. The scopes and builders are the Databricks queries' own.
template <typename Scope, typename Builder>
requires std::invocable<const Builder&, const Scope&>
[[nodiscard]] model::CoreResult<QueryPairs> catalog_query_pairs(const std::vector<Scope>& scopes,
                                                                const Builder& builder) {
    QueryPairs pairs;
    pairs.reserve(scopes.size());
    for (const Scope& scope : scopes) {
        auto query = TRY(builder(scope));
        pairs.emplace_back(scope.name, std::move(query));
    }
    return pairs;
}

} // namespace quav::core::connectors
