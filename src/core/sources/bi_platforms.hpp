// How a BI tool's view of a warehouse table (a connection type or dialect, a host, and a
// database, schema and table name, often one quoted qualified name) becomes the table element
// the database connectors make for the same table, under the same ids and identity keys. A table
// that a BI import and a warehouse scan both find is then one element, and the BI lineage joins
// the warehouse lineage.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_accumulator.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sources {

// The parts of a qualified name: quotes ("", [], ``) hold dots; a name wholly in one quote pair
// is cut at its dots; empty parts are dropped.
[[nodiscard]] std::vector<std::string> split_quoted_sql_name(std::string_view text);

struct BiTableName {
    std::string_view platform; // a connection type or dialect name
    std::string_view host;
    std::string_view database;
    std::string_view schema;
    std::string_view table;
};

// The table's id after adding any missing element of its chain; none for an empty table, or a
// platform that needs a host given none.
std::optional<std::string> bi_connection_platform(merge::ImportAccumulator& accumulator, const BiTableName& name);

// The warehouse table of one Tableau "upstreamTables" item, or none.
std::optional<std::string> tableau_table_reference(merge::ImportAccumulator& accumulator,
                                                  const base::json::Value& upstream);


// The explores a dashboard's tiles query, sorted, each once.
[[nodiscard]] std::set<std::string> dashboard_explores(const std::vector<base::json::Value>& tiles);

// The "name" of each item of an array ("" when it has none), one per item.
[[nodiscard]] std::vector<std::string> collect_json_item_labels(const base::json::Value& items);

// The items' labels joined with ", ".
[[nodiscard]] std::string joined_item_labels(const base::json::Value& items);

} // namespace quav::core::sources
