// A diagram read from another tool brought into the open document as one undoable step
// "Import {name} ({tool})": elements, relationships and one view per page through the import
// merge, then the drawing's geometry scaled onto the views.
//
// The merge and the layout of its views run on a copy of the model (`prepare_diagram_import`),
// so that a caller may do them without the document lock and take it only to put the result in
// (`commit_diagram_import`): a large import would hold the pages' `snapshot` for its whole
// length otherwise. `apply_diagram_import` does both under a lock its caller holds. A failed merge leaves
// the document, its history and its dirty flag exactly as they were.
#pragma once

#include "core/draft/document_state.hpp"
#include "core/interchange/diagram_import.hpp"
#include "core/merge/import_result.hpp"
#include "core/merge/merge_model.hpp"
#include "core/merge/merge_summary.hpp"
#include "core/model/flow_steps.hpp"
#include "core/model/core_error.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quav::core::interchange {

// The rectangles of one page's shapes by element id, placed after the merge.
struct PageGeometry {
    std::string view_id;
    // By element id, each id once.
    std::vector<std::pair<std::string, Bounds>> rectangles;
};

// What a page says of its view that the merge does not carry: its type and scope.
struct PageSettings {
    std::string view_id;
    std::string type;
    // The model id of the element the view is about.
    std::string scope;
    std::string direction;
    // A dynamic diagram's messages, by model ids.
    std::vector<model::FlowStep> steps;
};

struct DiagramImportPlan {
    merge::ImportResult import;
    std::vector<PageGeometry> geometries;
    std::vector<PageSettings> settings;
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

// The import merged into a copy of `model`, with the step's label and outcome.
struct PreparedDiagramImport {
    model::Model before; // the model it was worked out from
    model::Model after;
    std::string label;
    DiagramImportOutcome outcome;
};

[[nodiscard]] model::CoreResult<PreparedDiagramImport>
prepare_diagram_import(const model::Model& model, const DiagramImport& diagram, const merge::MergeSteps& steps = {});

// Puts the prepared model in as one undoable step, when the document's model is still the one
// it was worked out from; nothing, and nothing changed, when the document moved on meanwhile.
[[nodiscard]] std::optional<DiagramImportOutcome> commit_diagram_import(draft::DocumentState& state,
                                                                        PreparedDiagramImport prepared);

[[nodiscard]] model::CoreResult<DiagramImportOutcome>
apply_diagram_import(draft::DocumentState& state, DiagramImport diagram, const merge::MergeSteps& steps = {});

} // namespace quav::core::interchange
