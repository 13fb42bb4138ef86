// Query results and Unity Catalog listings as the Databricks rooms hold them: `Rows` (column
// names and rows of optional texts, whether a statement or an exported file gave them), its own
// JSON form, the cell rules, and the paged listing of schemas and tables (`ObjectInfo`).
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"
#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/connectors/query_rows.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::connectors::databricks {

using core::connectors::OptionalCells;
using core::connectors::Rows;

// null: no value; a text: itself; anything else: its compact JSON text (42, true, ["a"]).
[[nodiscard]] std::optional<std::string> json_cell_text(const base::json::Value& cell);

// {"columns": [texts], "rows": [[text or null, …], …]}; other members ignored. Any other
// shape fails (the caller words the message).
[[nodiscard]] std::optional<Rows> rows_from_json(const base::json::Value& value);

// The first column of that name, ASCII letters compared without case.
[[nodiscard]] std::optional<std::size_t> column_index(const Rows& rows, std::string_view name);
// The cell trimmed; none when missing, empty or "null" in any letter case.
[[nodiscard]] std::optional<std::string_view> row_text(const Rows& rows, const OptionalCells& row,
                                                       std::string_view name);
[[nodiscard]] std::string row_text_or_empty(const Rows& rows, const OptionalCells& row, std::string_view name);

// One schema or table of a Unity Catalog listing.
struct ObjectInfo {
    std::string name;
    std::string full_name;
    std::optional<std::string> comment;
    std::optional<std::string> table_type;
    friend bool operator==(const ObjectInfo&, const ObjectInfo&) = default;
};
const base::json::RecordDesc& json_record(const ObjectInfo*);

// A row of the table search as a table: none without its catalog, schema or table name.
[[nodiscard]] std::optional<ObjectInfo> table_row_record(const Rows& rows, const OptionalCells& row);
[[nodiscard]] std::vector<ObjectInfo> collect_object_infos(const Rows& rows);

// Every entry of the array, or the first entry's failure.
[[nodiscard]] base::json::Result<std::vector<ObjectInfo>> read_object_info_list(const base::json::Value& array);
[[nodiscard]] std::string to_json_name_list(const std::vector<ObjectInfo>& objects);

// Sorted by name compared in Unicode lower case, stable.
void sort_by_lower_name(std::vector<ObjectInfo>& objects);

// Every page of a listing: the caller's pairs, "max_results" = "1000", then the page token.
// An entry that does not read is skipped (its page's others stay); the listing stops once it
// holds more than 50,000 entries or after 1,000 pages. Sorted by name without case.
[[nodiscard]] CoreResult<std::vector<ObjectInfo>> dbx_list_objects(const DbxClient& client, std::string_view path,
                                                                   std::string_view entries_member,
                                                                   const QueryPairs& query);

inline constexpr std::size_t kMostListedObjects = 50'000;

} // namespace quav::app::connectors::databricks
