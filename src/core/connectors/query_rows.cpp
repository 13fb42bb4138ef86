/*
 * Reads cells out of query results and reshapes rows for the database connectors. Columns are
 * found by name without regard to ASCII case, and the position found is then used on each row, so
 * helpers that convert a row must keep one cell for each column. A missing column or a short row
 * is not an error but reads as no value.
 */
#include "core/connectors/query_rows.hpp"

#include "base/unicode_text.hpp"

namespace quav::core::connectors {

// The first match wins when names differ only in letter case. Each call lower-cases names anew, so
// readers of many rows should look the position up once and use row_text_at.
std::optional<std::size_t> column_index(const std::vector<std::string>& columns, std::string_view name) {
    const std::string wanted = base::ascii_lower(name);
    for (std::size_t at = 0; at < columns.size(); ++at)
        if (base::ascii_lower(columns[at]) == wanted) return at;
    return std::nullopt;
}

// The result is a view into the row's cell, so the row must outlive it.
std::optional<std::string_view> row_text(const std::vector<std::string>& columns, const OptionalCells& row,
                                         std::string_view name) {
    return row_text_at(row, column_index(columns, name));
}

std::optional<std::string_view> cell_row_text(std::string_view cell) {
    const std::string_view text = base::trim_white_space(cell);
    // Compared in place: a lower-cased copy was made for every four-letter cell of millions.
    if (base::ascii_equal_ignoring_case(text, "null")) return std::nullopt;
    // A cell of blanks alone is empty after trimming and gives none, like an absent one.
    return text.empty() ? std::nullopt : std::optional<std::string_view>(text);
}

std::optional<std::string> is_user_snowflake_database(const OptionalCells& row,
                                                      const std::vector<std::string>& columns) {
    const auto at = column_index(columns, "name");
    // A missing column, a short row and an absent cell all become the empty name, which is dropped
    // below. The name is not trimmed, unlike the texts from row_text.
    std::string name = at && *at < row.size() && row[*at] ? *row[*at] : std::string();
    // Snowflake's own databases hold no user tables; the comparison is exact on purpose.
    if (name.empty() || name == "SNOWFLAKE" || name.starts_with("SNOWFLAKE_SAMPLE")) return std::nullopt;
    return name;
}

std::vector<std::string> snowflake_database_literals(const std::vector<std::string>& names) {
    std::vector<std::string> literals;
    literals.reserve(names.size());
    for (const std::string& name : names) {
        std::string literal = "'";
        for (const char c : base::to_upper(name)) {
            // A quote inside the name is written twice, or it would end the literal early.
            if (c == '\'') literal += '\'';
            literal += c;
        }
        literal += '\'';
        literals.push_back(std::move(literal));
    }
    return literals;
}

OptionalCells sqlserver_row_cells(const std::vector<SqlServerCell>& row) {
    OptionalCells cells;
    cells.reserve(row.size());
    // Cells of other types become absent instead of being left out, so the positions still match
    // the columns.
    for (const SqlServerCell& cell : row)
        cells.push_back(cell.type == SqlServerCell::Type::character ? cell.text : std::nullopt);
    return cells;
}

std::vector<std::string> postgres_row_cells(const OptionalCells& row) {
    std::vector<std::string> cells;
    cells.reserve(row.size());
    // Absent and empty cells can no longer be told apart after this; the number of cells stays the
    // same.
    for (const auto& cell : row) cells.push_back(cell.value_or(std::string()));
    return cells;
}

CatalogSchemaPairs catalog_schema_pairs(const Rows& rows) {
    CatalogSchemaPairs pairs;
    for (const OptionalCells& row : rows.rows) {
        // An absent value becomes the empty text, so the row still gives a pair: a catalog without
        // a schema is kept with an empty second half. The views are copied, as the pairs may
        // outlive the rows.
        pairs.emplace(std::string(row_text(rows.columns, row, "table_catalog").value_or("")),
                      std::string(row_text(rows.columns, row, "table_schema").value_or("")));
    }
    return pairs;
}

} // namespace quav::core::connectors
