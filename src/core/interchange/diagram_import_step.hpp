// A diagram read from another tool brought into the open document as one undoable step
// "Import {name} ({tool})": elements, relationships and one view per page through the import
// merge, then the drawing's geometry scaled onto the views.
//
// The caller holds the document lock for the whole call. A failed merge leaves the document,
// its history and its dirty flag exactly as they were.
#pragma once

#include "core/draft/document_state.hpp"
#include "core/interchange/diagram_import.hpp"
#include "core/merge/import_result.hpp"
#include "core/merge/merge_model.hpp"
#include "core/merge/merge_summary.hpp"
#include "core/model/core_error.hpp"

#include <map>
#include <string>
#include <vector>

namespace quav::core::interchange {

// The rectangles of one page's shapes by element id, placed after the merge.
struct PageGeometry {
    std::string view_id;
    std::map<std::string, Bounds> rectangles;
};

struct DiagramImportPlan {
    merge::ImportResult import;
    std::vector<PageGeometry> geometries;
    // What the plan folds that the drawing kept apart.
    std::vector<std::string> notes;
};

// Ids: a shape's `model_id` when not blank; "{format}:{slug}/{shape}" on a single page (or one
// with a shown list); "{format}:{slug}/{page}/{shape}" otherwise, where a shape of the same
// trimmed lower-cased name and kind met on an earlier page shares that page's element.
[[nodiscard]] DiagramImportPlan diagram_to_import(const DiagramImport& diagram);

struct DiagramImportOutcome {
    merge::MergeSummary summary;
    // The reader's warnings, and a note when shapes carried the ids of elements already in
    // the model (a file from elsewhere can aim at any element that way; the step stays undoable).
    std::vector<std::string> notes;
};

[[nodiscard]] model::CoreResult<DiagramImportOutcome>
apply_diagram_import(draft::DocumentState& state, DiagramImport diagram, const merge::MergeSteps& steps = {});

} // namespace quav::core::interchange
