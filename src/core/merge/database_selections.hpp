// The elements a database's data-model view shows, chosen from an import's elements: the tables
// whose ids lie under the database's object prefix ("sqlobj:{server}/{database}."), and of a
// large database only those that carry a key column. Shared by the database mappings.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/model/element.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quav::core::merge {

// The working relationship map of the SQL Server mapping: one entry per (source, target, kind),
// holding its notes once each in byte order.
using RelationshipNotes = std::map<std::tuple<std::string, std::string, vocabulary::RelKind>, std::set<std::string>>;

// One record per entry, in key order: references carry "columns" (every note, joined with ","),
// the others "lineage.source" = "code" and "lineage.evidence" (the first five notes, "; ").
// Each entry leaves the map as its record is made, so the two are never held whole at once.
[[nodiscard]] std::vector<ImportRelationship> sql_relationship_records(RelationshipNotes&& links);

// Both ends of every references entry whose source lies in the database: its id begins with
// "sqlobj:{server}/{database}." (database lower-cased). A test for "/{database}." anywhere in
// the id would take a same-named database of another server, or a server whose name ends in it.
[[nodiscard]] std::set<std::string> database_reference_ends(const RelationshipNotes& links, std::string_view server,
                                                            std::string_view database);

// Table-kind elements whose id begins with `prefix` (bytes, case counts), in id order.
[[nodiscard]] std::vector<const model::Element*>
tables_under_prefix(const std::map<std::string, model::Element, std::less<>>& elements, std::string_view prefix);

// Those with at least one column whose key text is not empty, in the same order.
[[nodiscard]] std::vector<const model::Element*> tables_with_key_columns(std::vector<const model::Element*> tables);

} // namespace quav::core::merge
