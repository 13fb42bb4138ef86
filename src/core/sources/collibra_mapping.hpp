// What a Collibra instance records: tables, views, data sets, files and reports as elements,
// their columns, and the flow relations between them as lineage. Containment relations give each
// asset its qualified name; a table whose name path starts with a server lands on the SQL chain
// the database connectors build.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quav::core::sources {

struct CollibraReadout {
    std::vector<base::json::Value> assets;
    std::vector<base::json::Value> relations;
    std::unordered_map<std::string, std::pair<std::string, std::string>> relation_types; // id -> (role, coRole)
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> attributes; // asset -> (type, value)
};

// Never fails.
[[nodiscard]] merge::ImportResult map_collibra(const CollibraReadout& readout, std::string_view base_url);

} // namespace quav::core::sources
