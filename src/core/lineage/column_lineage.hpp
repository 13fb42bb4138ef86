// The column-level trace: where one column of one element comes from, where it goes, and what
// it affects through foreign keys and through data lines that carry no column lineage.
//
// Column lineage lives in element properties "lineage.columns.{upstream id}" holding a
// column-pair list "a>b,…": column a of the upstream element feeds column b of this one.
// Foreign keys are the "columns" pairs of references lines (a of the source refers to b of the
// target). Column names compare exactly, case included, after trimming each side.
#pragma once

#include "core/lineage/trace_hit.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quav::core::lineage {

struct ColumnTrace {
    std::vector<TraceHit> upstream;
    std::vector<TraceHit> downstream;
    std::vector<TraceHit> impact;
};

// `element` is an element of `model`; `column` is used as passed, not trimmed; `max_depth` is
// the trace's depth limit. Each list is ordered by depth, then: upstream and downstream by
// element id; impact by element id for the column's own consumers, then the foreign-key hits
// in the order found, then the tables reached without column lineage in relationship order.
// One element may get several foreign-key hits, one per referring column. Hits are not yet
// pruned of the traced element or of ids naming no element; trace_lineage does that.
[[nodiscard]] ColumnTrace column_lineage_edges(const model::Model& model, const model::Element& element,
                                               std::string_view column, std::uint64_t max_depth);

} // namespace quav::core::lineage
