// The Structurizr DSL import: the reader's workspace (structurizr_reader.hpp) made into one
// import result, with relationship ends resolved through the identifier table and one diagram
// per view showing what the DSL's wildcard include rules give for its kind.
#pragma once

#include "core/interchange/diagram_import.hpp"
#include "core/interchange/structurizr_reader.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quav::core::interchange {

using IdTextSet = std::unordered_set<std::string>;

// `name` is the file's stem, kept when the workspace names itself not.
[[nodiscard]] model::CoreResult<DiagramImport> import_structurizr(std::string name, std::string_view text);
[[nodiscard]] model::CoreResult<DiagramImport> assemble_structurizr(ParsedWorkspace workspace);

// The scope's prefixes from longest to shortest followed by the reference, joined with ".",
// and last the reference itself: the innermost scope first, then outward, as the DSL resolves a
// name. None when nothing matches or the table is empty.
[[nodiscard]] std::optional<std::string> resolve_dsl_reference(const base::OwnedIdTable<std::string>& identifiers,
                                                               std::string_view reference,
                                                               const std::vector<std::string>& scope);

// The dotted paths a reference could mean when no scope of the statement holds it and it was
// declared under more than one (hierarchical identifiers); empty when it names one element.
[[nodiscard]] std::vector<std::string> ambiguous_dsl_reference(const ParsedWorkspace& workspace,
                                                               std::string_view reference,
                                                               const std::vector<std::string>& scope);

// The outermost ancestor-or-self that lies at model level or directly inside a group (a parent
// naming no element ends the walk).
[[nodiscard]] std::string lift_to_top_level(const std::vector<ImportedElement>& elements, std::string_view id);

// Adds every element whose lift is the scope.
void scope_family_ids(IdTextSet& out, const std::vector<ImportedElement>& elements, std::string_view scope);

// For each relationship with an end (or its lift) in the family, adds the other end's lift.
void context_neighbour_ids(IdTextSet& out, const std::vector<ImportedRelationship>& relationships,
                           const std::vector<ImportedElement>& elements, const IdTextSet& family);

} // namespace quav::core::interchange
