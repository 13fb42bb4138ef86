/*
 * Runs an import's merge either on the working model itself or on a copy that is then stored as a
 * review draft. Both ways compare the model before and after the merge to describe the changes,
 * and hand an earlier copy to record_change as the undo entry. A failed merge leaves the working
 * model with its earlier content.
 */
#include "core/draft/import_review.hpp"

#include "base/try.hpp"
#include "core/draft/source_name.hpp"
#include "core/draft/stash.hpp"
#include "core/edit/history.hpp"
#include "core/model/document.hpp"
#include "core/model/timestamp.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::draft {

using model::CoreResult;
using model::Model;

CoreResult<ImportOutcome> merge_import_with_history(draft::DocumentState& state, std::string_view source,
                                                    const ImportMerge& merge, const summary::LineageTracer& trace) {
    std::string label = fmt::format("Import from {}", source);
    // The merge edits the working model in place, so this copy serves as rollback, as the old side
    // of the comparison and, moved last, as the undo entry.
    Model before = model::clone_model(state.model);
    if (auto merged = merge(state.model); !merged) {
        state.model = std::move(before);
        return std::unexpected(std::move(merged).error());
    }
    ImportOutcome outcome;
    // The import's reply carries the model it made, which names every line it added.
    outcome.changes = summary::describe_changes(before, state.model, trace, summary::AddedLines::by_id);
    edit::record_change(state, std::move(before), std::move(label));
    return outcome;
}

CoreResult<ImportOutcome> import_as_draft(draft::DocumentState& state, const ImportSource& source, ReviewSyncs review,
                                          const ImportMerge& merge, const summary::LineageTracer& trace) {
    // An empty held function counts as nothing held; testing it first keeps the call from
    // throwing.
    const bool reviewed = review == ReviewSyncs::on && source.name != kAssistantSource && !state.stash && source.held &&
                          source.held(state.model);
    if (!reviewed) return merge_import_with_history(state, source.name, merge, trace);

    Model before = model_without_history(state.model);
    Model after = model::clone_model(before);
    // A failure returns here with just the copies touched.
    TRY(merge(after));
    ImportOutcome outcome;
    // This returns before the erase below, so an older review draft of this source stays.
    if (after == before) return outcome;
    outcome.changes = summary::describe_changes(before, after, trace);

    model::Draft draft;
    draft.name = fmt::format("{} sync", source_display_name(source.name));
    draft.created_at = model::now_timestamp();
    draft.note = summary::count_changes(outcome.changes);
    draft.source = std::string(source.key);
    draft.base = model::model_to_json(before);
    draft.model = model::model_to_json(after);
    std::string label = fmt::format("Review {}", draft.name);

    // Taken with the drafts still in it, so that undo brings back a replaced one.
    Model previous = model::clone_model(state.model);
    std::erase_if(state.model.drafts, [&](const auto& old) { return old->source == source.key; });
    state.model.drafts.push_back(model::share(std::move(draft)));
    edit::record_change(state, std::move(previous), std::move(label));
    outcome.draft = state.model.drafts.size() - 1;
    return outcome;
}

} // namespace quav::core::draft
