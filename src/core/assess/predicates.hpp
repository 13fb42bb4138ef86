// Small tests and values the assessment shares with its neighbours: who ran an assessment,
// whether a table's column lineage copies every column from one upstream element, whether a
// line was made by accepting a suggestion, and whether an element lies inside chosen elements.
#pragma once

#include "core/assess/records.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/model/view_membership.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quav::core::assess {

// The trimmed `by`, else $USERNAME, else $USER, else empty. Attribution as the user's
// environment states it, never a verified identity.
[[nodiscard]] std::string run_author(std::string_view by);

// True when the table has columns and its "lineage.columns.{upstream id}" names each of them
// (lower-cased) as an own column.
[[nodiscard]] bool lineage_covers_all_columns(const model::Element& table, std::string_view upstream_id);

// A references line marked "inferred" = "assessment" that starts or ends at the element.
[[nodiscard]] bool is_assessment_reference(std::string_view element_id, const model::Relationship& line);

using model::IdSet;

// The element, or one of its ancestors, is in the set.
[[nodiscard]] bool in_scope_with_ancestors(const IdSet& chosen, const model::Model& model,
                                           const model::Element& element);

// The ids of the tables a scope covers, in the order the run snapshots them. A table placed on
// a view more than once is listed once, at its first node.
[[nodiscard]] model::CoreResult<std::vector<std::string>> resolve_scope_elements(const model::Model& model,
                                                                                 const Scope& scope);

} // namespace quav::core::assess
