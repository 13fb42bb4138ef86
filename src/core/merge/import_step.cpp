#include "core/merge/import_step.hpp"

#include "base/try.hpp"

namespace quav::core::merge {

model::CoreResult<MergeSummary> import_into_document(edit::DocumentState& state, ImportResult import,
                                                     draft::ReviewSyncs review, const MergeSteps& steps) {
    const std::string source = import.source;
    MergeSummary counts;
    // The document step runs the merge at most once; the import is handed over whole then.
    const draft::ImportMerge merge = [&](model::Model& model) -> model::CoreResult<void> {
        counts = TRY(merge_model(model, std::move(import), steps));
        return {};
    };
    auto outcome = TRY(draft::import_as_draft(state, source, review, merge));
    counts.changes = std::move(outcome.changes);
    if (outcome.draft) counts.draft = *outcome.draft;
    return counts;
}

} // namespace quav::core::merge
