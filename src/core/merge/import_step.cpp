#include "core/merge/import_step.hpp"

namespace quav::core::merge {

model::CoreResult<MergeSummary> import_into_document(edit::DocumentState& state, ImportResult import,
                                                     draft::ReviewSyncs review, const MergeSteps& steps) {
    const std::string source = import.source;
    MergeSummary counts;
    // The document step runs the merge at most once; the import is handed over whole then.
    const draft::ImportMerge merge = [&](model::Model& model) -> model::CoreResult<void> {
        auto merged = merge_model(model, std::move(import), steps);
        if (!merged) return std::unexpected(std::move(merged).error());
        counts = std::move(*merged);
        return {};
    };
    auto outcome = draft::import_as_draft(state, source, review, merge);
    if (!outcome) return std::unexpected(std::move(outcome).error());
    counts.changes = std::move(outcome->changes);
    if (outcome->draft) counts.draft = *outcome->draft;
    return counts;
}

} // namespace quav::core::merge
