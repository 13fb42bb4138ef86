#include "core/draft/import_step.hpp"

#include "base/try.hpp"
#include "core/allocation.hpp"
#include "core/merge/import_scope.hpp"

namespace quav::core::draft {

model::CoreResult<merge::MergeSummary> import_into_document(DocumentState& state, const merge::ImportResult& import,
                                                            ReviewSyncs review, const merge::MergeSteps& steps) {
    const std::string source = import.source;
    const std::string key = merge::resync_key(import);
    const bool large = merge::large_import(import);
    merge::MergeSummary counts;
    const ImportMerge merge = [&](model::Model& model) -> model::CoreResult<void> {
        counts = TRY(merge::merge_model(model, import, steps));
        // The merge's look-up tables of the model's ids and lines are gone, and nothing on this
        // thread may reuse their pages soon.
        if (large) release_free_memory();
        return {};
    };
    const auto held = [&](const model::Model& model) { return merge::resyncs_held_elements(model, import); };
    const ImportSource from{.name = source, .key = key, .held = held};
    auto outcome = TRY(import_as_draft(state, from, review, merge));
    // The comparison's indexes of both models are gone; 18 MB for the Python library.
    if (large) release_free_memory();
    counts.changes = std::move(outcome.changes);
    if (outcome.draft) counts.draft = *outcome.draft;
    return counts;
}

} // namespace quav::core::draft
