#include "core/draft/import_step.hpp"

#include "base/try.hpp"
#include "core/allocation.hpp"
#include "core/merge/import_scope.hpp"

namespace quav::core::draft {

model::CoreResult<merge::MergeSummary> import_into_document(DocumentState& state, merge::ImportResult import,
                                                            ReviewSyncs review, const merge::MergeSteps& steps) {
    const std::string source = import.source;
    const std::string key = merge::resync_key(import);
    const bool large = merge::large_import(import);
    merge::MergeSummary counts;
    // The document step runs the merge at most once; the import is handed over whole then.
    const ImportMerge merge = [&](model::Model& model) -> model::CoreResult<void> {
        counts = TRY(merge::merge_model(model, std::move(import), steps));
        // The import's records, taken over by the merge, came from the reading threads' heaps,
        // which nothing on this thread reuses: 29 MB of the Python library's code map.
        if (large) release_free_memory();
        return {};
    };
    // Asked before the merge, which takes the import over.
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
