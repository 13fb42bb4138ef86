#include "core/merge/import_step.hpp"

#include "base/try.hpp"
#include "core/merge/import_scope.hpp"

namespace quav::core::merge {

model::CoreResult<MergeSummary> import_into_document(draft::DocumentState& state, ImportResult import,
                                                     draft::ReviewSyncs review, const MergeSteps& steps) {
    const std::string source = import.source;
    const std::string key = resync_key(import);
    MergeSummary counts;
    // The document step runs the merge at most once; the import is handed over whole then.
    const draft::ImportMerge merge = [&](model::Model& model) -> model::CoreResult<void> {
        counts = TRY(merge_model(model, std::move(import), steps));
        return {};
    };
    // Asked before the merge, which takes the import over.
    const auto held = [&](const model::Model& model) { return resyncs_held_elements(model, import); };
    const draft::ImportSource from{.name = source, .key = key, .held = held};
    auto outcome = TRY(draft::import_as_draft(state, from, review, merge));
    counts.changes = std::move(outcome.changes);
    if (outcome.draft) counts.draft = *outcome.draft;
    return counts;
}

} // namespace quav::core::merge
