/*
 * Makes, discards, compares, reviews, applies and dates the drafts of an open document. A draft is
 * stored as JSON text in a record of the main model; load_draft_model turns the record, or the
 * open draft's live model, into two sides of a three-way merge whose third side is the main model
 * without its history. Reviewing and applying run that same merge, so a review tells what applying
 * with Prefer::draft does. Changes to the draft list follow one order: get the main model back
 * into `state.model`, clone it, change it, and hand the clone to edit::record_change as the undo
 * step.
 */
#include "core/draft/draft_operations.hpp"

#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/draft/stash.hpp"
#include "core/edit/history.hpp"
#include "core/model/document.hpp"
#include "core/model/timestamp.hpp"

#include <fmt/format.h>

namespace quav::core::draft {

namespace {

using draft::DocumentState;
using model::CoreError;
using model::CoreResult;
using model::Model;

// Positions count from 0 and the message from 1: index 5 reads "draft 6".
CoreError missing_draft(std::size_t index) { return CoreError::not_found(fmt::format("draft {}", index + 1)); }

// The base a draft is merged against: its stored starting point, or the main model as it is now
// when the draft has none.
CoreResult<Model> read_base(const model::Draft& draft, const Model& main) {
    // With the base equal to the current model, the merge sees no change on the model's side, so
    // the draft's content wins without conflicts whatever the preference.
    if (base::trim_white_space(draft.base).empty()) return model_without_history(main);
    return model_without_history(TRY(model::read_model_json(draft.base)));
}

} // namespace

CoreResult<std::size_t> new_draft(DocumentState& state, std::string_view name, std::string_view note) {
    // Closing stores the open draft's work and puts the main model back; otherwise the new draft
    // would be copied from the open one and added to its list.
    close_draft(state);
    std::string text = text_without_history(state.model);
    std::string_view trimmed_name = base::trim_white_space(name);

    model::Draft draft;
    // The number is the count of drafts plus one, so a name can come back after a discard. Drafts
    // are addressed by position, not by name.
    draft.name =
        trimmed_name.empty() ? fmt::format("Draft {}", state.model.drafts.size() + 1) : std::string(trimmed_name);
    draft.created_at = model::now_timestamp();
    draft.note = std::string(base::trim_white_space(note));
    draft.base = text;
    draft.model = std::move(text);
    std::string label = fmt::format("New draft {}", draft.name);

    Model before = model::clone_model(state.model);
    state.model.drafts.push_back(model::share(std::move(draft)));
    edit::record_change(state, std::move(before), std::move(label));

    std::size_t index = state.model.drafts.size() - 1;
    // Opened only after the step is recorded, so that the step lands in the main model's history
    // and not in the draft's own.
    TRY(open_draft(state, index));
    return index;
}

CoreResult<void> discard_draft(DocumentState& state, std::size_t index) {
    // Closing comes before the index check, so even a missing draft leaves none open. It also puts
    // the latest work into the record that undo brings back.
    close_draft(state);
    if (index >= state.model.drafts.size()) return std::unexpected(missing_draft(index));
    std::string label = fmt::format("Discard draft {}", state.model.drafts[index]->name);
    Model before = model::clone_model(state.model);
    state.model.drafts.erase(state.model.drafts.begin() + static_cast<std::ptrdiff_t>(index));
    edit::record_change(state, std::move(before), std::move(label));
    return {};
}

CoreResult<DraftModels> load_draft_model(const DocumentState& state, std::size_t index) {
    const Model& main = main_model(state);
    if (index >= main.drafts.size()) return std::unexpected(missing_draft(index));
    DraftModels models;
    if (state.stash && state.stash->draft_index == index) {
        // The open draft's live state, with the versions saved in it: they are its work too.
        models.draft = model::clone_model(state.model);
        models.draft.drafts.clear();
    } else {
        models.draft = TRY(read_draft_model(main, index));
    }
    models.base = TRY(read_base(*main.drafts[index], main));
    return models;
}

CoreResult<summary::Diff> compare_draft(const DocumentState& state, std::size_t index,
                                        const summary::LineageTracer& trace) {
    DraftReview review = TRY(review_draft(state, index, trace));
    return std::move(review.diff);
}

CoreResult<ApplyDraftResult> compare_draft_b(const DocumentState& state, std::size_t index) {
    const DraftModels models = TRY(load_draft_model(state, index));
    Model current = model_without_history(main_model(state));
    return merge_draft(models.base, models.draft, current, Prefer::draft).report;
}

CoreResult<DraftReview> review_draft(const DocumentState& state, std::size_t index,
                                     const summary::LineageTracer& trace) {
    const DraftModels models = TRY(load_draft_model(state, index));
    Model current = model_without_history(main_model(state));
    // What applying would do to the model, so the model's result of the merge is compared, not
    // the draft's own model: an element the model gained after the draft began is no part of the
    // draft, yet the merge keeps it, and it must not be reported as removed.
    DraftMerge merge = merge_draft(models.base, models.draft, current, Prefer::draft);
    DraftReview review;
    review.diff = summary::describe_changes(current, merge.merged, trace);
    // Has to read the conflicts before the next statement moves the report away.
    review.conflicts = describe_conflicts(models.base, models.draft, current, merge.report.conflicts);
    review.preview = std::move(merge.report);
    return review;
}

CoreResult<ApplyDraftResult> apply_draft(DocumentState& state, std::size_t index, Prefer prefer) {
    // Loaded before closing, so a missing or unreadable draft returns with the open draft still
    // open. It also proves the index valid for the lines below.
    const DraftModels models = TRY(load_draft_model(state, index));
    close_draft(state);

    std::string label = fmt::format("Apply draft {}", state.model.drafts[index]->name);
    Model current = model_without_history(state.model);
    DraftMerge merge = merge_draft(models.base, models.draft, current, prefer);

    Model before = model::clone_model(state.model);
    Model& merged = merge.merged;
    // The merge ran on models without history, so the versions and the draft list are put back
    // here by hand.
    merged.versions = state.model.versions;
    // Versions saved inside the draft are part of what is applied; they follow the model's own.
    merged.versions.insert(merged.versions.end(), models.draft.versions.begin(), models.draft.versions.end());
    merged.drafts = state.model.drafts;
    merged.drafts.erase(merged.drafts.begin() + static_cast<std::ptrdiff_t>(index));
    state.model = std::move(merged);
    edit::record_change(state, std::move(before), std::move(label));
    return std::move(merge.report);
}

CoreResult<void> set_draft_target(DocumentState& state, std::size_t index, std::string_view target,
                                  const DateCheck& is_date) {
    // While a draft is open, `state.model.drafts` is not the main model's list, so the index would
    // point into the wrong one.
    if (state.stash) return std::unexpected(CoreError::invalid("go back to the model to set a draft's due date"));
    if (index >= state.model.drafts.size()) return std::unexpected(CoreError::invalid("that draft is gone"));
    std::string_view trimmed = base::trim_white_space(target);
    std::optional<std::string> due;
    if (!trimmed.empty()) {
        // Without a date check no date is accepted; clearing still works.
        if (!is_date || !is_date(trimmed)) {
            return std::unexpected(
                CoreError::invalid(fmt::format("\u201c{}\u201d is not a date (2027, 2027-06 or 2027-Q2)", trimmed)));
        }
        due = std::string(trimmed);
    }
    Model before = model::clone_model(state.model);
    // When the date stays the same, the model equals `before` and record_change adds no step.
    if (state.model.drafts[index]->target != due) {
        model::edit(state.model.drafts[index], [&](model::Draft& draft) { draft.target = std::move(due); });
    }
    edit::record_change(state, std::move(before), "Set draft due date");
    return {};
}

} // namespace quav::core::draft
