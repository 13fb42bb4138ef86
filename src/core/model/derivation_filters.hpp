// What the logical and physical data model derivations and the DDL writer take over from the
// tables they derive from: which columns are business columns (load stamps, hashes and the
// tools' own bookkeeping columns are not) and which relationships are foreign keys among the
// tables being derived.
#pragma once

#include "core/model/column.hpp"
#include "core/model/relationship.hpp"

#include <set>
#include <string>
#include <string_view>

namespace quav::core::model {

// False for a measure, for a name (ASCII-lowered) starting "_", "etl_", "dbt_" or "meta_" or
// equal to one of the well-known load columns, and for a name (as written) in `excluded`.
[[nodiscard]] bool is_business_column(const Column& column, const std::set<std::string, std::less<>>& excluded);

// A `references` line whose both ends are keys of `tables` (a self-reference included).
template <class Map>
[[nodiscard]] bool is_reference_within(const Relationship& relationship, const Map& tables) {
    return relationship.kind == RelKind::references && tables.contains(relationship.source) &&
           tables.contains(relationship.target);
}

// A `references` line between two different tables of `table_ids`: a foreign key of the DDL.
[[nodiscard]] bool is_foreign_key_between(const Relationship& relationship,
                                          const std::set<std::string, std::less<>>& table_ids);

} // namespace quav::core::model
