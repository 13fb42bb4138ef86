// Stable ids: the Unity Catalog table id, and each column's Delta column-mapping id (or physical
// name), which survive a rename. Read from the table listing after the mapping and written onto
// the tables and columns it built, so the data assessment can confirm a rename rather than only
// propose it. Nothing here fails: a listing that cannot be read is one warning.
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"
#include "app/connectors/databricks/dbx_rows.hpp"
#include "app/connectors/databricks/dbx_sync.hpp"
#include "core/merge/import_result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::app::connectors::databricks {

struct StableTable {
    std::string key;                                          // full_name, lower case
    std::string table_id;                                     // empty when the listing gives none
    std::vector<std::pair<std::string, std::string>> columns; // (name, "delta:…")

    friend bool operator==(const StableTable&, const StableTable&) = default;
};

// One page of the table listing: its tables and the token of the next page (empty: the last).
struct StablePage {
    std::vector<StableTable> tables;
    std::string next_token;
};

// A column's type_json (a JSON text) gives "delta:{id}" or "delta:{physical name}", or nothing.
// `mapping_id_read_in_full` always reads it with the full JSON reader: the answer the quicker
// `mapping_id_of` must give.
[[nodiscard]] std::optional<std::string> mapping_id_of(std::string_view type_json);
[[nodiscard]] std::optional<std::string> mapping_id_read_in_full(std::string_view type_json);
[[nodiscard]] std::optional<std::pair<std::string, std::string>> read_stable_column(const base::json::Value& column);
[[nodiscard]] std::optional<StableTable> read_stable_table(const base::json::Value& table);
[[nodiscard]] std::vector<StableTable> read_stable_tables(const base::json::Value& page);
// A listing page's text, read as the parsed page is read: the same tables and token, the same
// refusal of a text that is not JSON.
[[nodiscard]] base::json::Result<StablePage> read_stable_page(std::string_view text);

inline constexpr std::size_t kMostStableIdSchemas = 300;

void apply_stable_ids(const DbxClient& client, const DbxProgress& progress, const Rows& table_rows,
                      core::merge::ImportResult& result, std::vector<std::string>& warnings);

} // namespace quav::app::connectors::databricks
