// The gathering rules that recur across connector readers, the assistant's data tools and the
// AI clients: one array of a reply turned into a list. Each keeps the input's order and its
// duplicates; a missing array, or a value of another type, is the empty list.
#pragma once

#include "base/json/value.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::connectors {

// The string items.
[[nodiscard]] std::vector<std::string> collect_json_strings(const base::json::Value& items);
// The string "name" of each item.
[[nodiscard]] std::vector<std::string> collect_column_names(const base::json::Value& items);
// The string "id" of each item.
[[nodiscard]] std::vector<std::string> collect_string_ids(const base::json::Value& items);
// The value text of each item's "id", one per item.
[[nodiscard]] std::vector<std::string> collect_id_texts(const base::json::Value& items);
// The items whose "enabled" is the JSON true.
[[nodiscard]] std::vector<std::reference_wrapper<const base::json::Value>>
collect_enabled_items(const base::json::Value& items);
// The string "text" of each block whose "type" is "text".
[[nodiscard]] std::vector<std::string> collect_text_blocks(const base::json::Value& blocks);
// The pieces between full stops, empty ones kept, each trimmed and then unquoted.
[[nodiscard]] std::vector<std::string> split_quoted_pieces(std::string_view text);
// Comma-separated names trimmed and lower-cased, empty ones dropped; empty means no filter.
[[nodiscard]] std::vector<std::string> collect_name_filter(std::string_view text);

using CellRow = std::vector<std::optional<std::string>>;
// The first `limit` rows, each a list of cells: null absent, a string itself, anything else
// its compact JSON; a row that is not an array, or is empty, is an empty row.
[[nodiscard]] std::vector<CellRow> collect_cell_rows(const base::json::Value& rows, std::size_t limit);

} // namespace quav::core::connectors
