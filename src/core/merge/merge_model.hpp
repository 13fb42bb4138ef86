// Room core/merge, the import side: import records and their builders, identity matching and
// stitching, the merge into the model and its replies, the import's scope and the views it fills,
// kind guessing for imported shapes.
//
// Folding an import into the open model: every connector run, scan, schema import and diagram
// import ends here.
//
// The merge adds what is new, updates what the model already holds (found by id, or under
// another id through identity keys, identity.hpp), carries each such stitch through parent
// links, relationships, views and the import's scope, tags "stale" the elements that a re-run
// of the same source no longer returns (only inside the import's scope), and creates or
// refreshes the views the import asks for.
//
// It changes the model in place, reads the import without changing it (so that a caller can merge
// the same import again into a document that changed meanwhile), and keeps nothing between calls.
// Its one failure is the layout of a view, after which the model is part-merged: callers work on a
// copy, or keep one to put back, as the edit engine's import step does.
//
// Merging the same import twice changes nothing the second time (every count but `views` is 0,
// except `stale`, which counts elements still missing), so a re-sync without news records no
// undo step. Every look-up is a hash table built once per merge, so the cost grows with the
// size of the model plus the size of the import.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/merge/merge_summary.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/model/view_filling.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace quav::core::merge {

// The steps of other subsystems that the merge runs, handed in by its caller so that the merge
// does not depend on them.
struct MergeSteps {
    // Lays out one view, as the edit "auto_layout" without a grid does. Empty: the automatic
    // layout itself (core/layout), which is what the edit engine runs for that edit.
    model::AutoLayout layout;
    // Links machine-learning elements found in code to the models they name; returns the number
    // of relationships it added. Empty: no linking.
    std::function<std::uint64_t(model::Model&)> link_ml_assets;
};

[[nodiscard]] model::CoreResult<MergeSummary> merge_model(model::Model& model, const ImportResult& import,
                                                          const MergeSteps& steps);

// A view with these fields, an empty description, no nodes, no properties, show_fields on.
[[nodiscard]] model::View new_view(std::string id, std::string name, model::Viewpoint viewpoint);

} // namespace quav::core::merge
