// How the database connectors mark a table's key columns once the catalog has named them. Every
// source that reads primary and foreign keys marks them the same way, so a column that is both
// shows as the primary key whichever constraint was read first.
#pragma once

#include "core/model/element.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quav::core::connectors {

// A primary mark replaces any key; a foreign one only fills an empty one. Unknown element or column: nothing.
// Column names are matched with A to Z folded, as the catalogs spell them in either case.
void mark_column_key(std::map<std::string, model::Element, std::less<>>& elements, std::string_view id,
                     std::string_view column, model::ColumnKey key);

} // namespace quav::core::connectors
