// Room core/draft, drafts: making, opening, stashing and applying drafts, their three-way merge,
// re-synced imports held as drafts for review, and reading a document file.
//
// The drafts of the open document: making, opening, comparing, applying and discarding them,
// and setting a draft's due date. Drafts live in the main model's `drafts` list, addressed by
// position; opening and closing are the stash's (stash.hpp). Every operation that adds, removes
// or changes a draft record is one undoable step of the main model's history.
//
// Work done inside a draft is never dropped without a word: closing stores it in the draft's
// record (versions saved in the draft included), and applying carries the versions saved and
// the assessment runs made in the draft into the model along with the merged items.
//
// The caller holds the document lock for the whole call.
#pragma once

#include "core/draft/conflict_details.hpp"
#include "core/draft/document_state.hpp"
#include "core/draft/merge_draft.hpp"
#include "core/model/core_error.hpp"
#include "core/summary/describe_changes.hpp"

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

namespace quav::core::draft {

// Closes any open draft, appends a draft made from the main model as "New draft {name}" and
// opens it; returns its index. A blank name becomes "Draft {n}".
[[nodiscard]] model::CoreResult<std::size_t> new_draft(draft::DocumentState& state, std::string_view name,
                                                       std::string_view note);

// Closes any open draft, then removes the draft at `index` as "Discard draft {name}".
[[nodiscard]] model::CoreResult<void> discard_draft(draft::DocumentState& state, std::size_t index);

struct DraftModels {
    model::Model base;
    model::Model draft; // holds the versions saved inside the draft; no drafts
};

// The draft's starting point and its present model: for the open draft its live working model.
// A blank base stands for the main model as it is now. Changes nothing.
[[nodiscard]] model::CoreResult<DraftModels> load_draft_model(const draft::DocumentState& state, std::size_t index);

// What applying the draft (its side winning every conflict) would change in the main model as it
// is now: the main model against the merged one.
[[nodiscard]] model::CoreResult<summary::Diff> compare_draft(const draft::DocumentState& state, std::size_t index,
                                                             const summary::LineageTracer& trace = {});

// The report applying the draft with the draft winning every conflict would give. Changes nothing.
[[nodiscard]] model::CoreResult<ApplyDraftResult> compare_draft_b(const draft::DocumentState& state, std::size_t index);

struct DraftReview {
    summary::Diff diff;                    // as compare_draft
    ApplyDraftResult preview;              // as compare_draft_b
    std::vector<ConflictDetail> conflicts; // what each side holds of every conflict
};

// The review before applying: what applying with the draft winning would change, its report,
// and for every conflict the fields in which the sides differ. Changes nothing.
[[nodiscard]] model::CoreResult<DraftReview> review_draft(const draft::DocumentState& state, std::size_t index,
                                                          const summary::LineageTracer& trace = {});

// Merges the draft into the main model as "Apply draft {name}" and removes it from the list.
// No draft is open afterwards. A missing draft or an unreadable text changes nothing.
[[nodiscard]] model::CoreResult<ApplyDraftResult> apply_draft(draft::DocumentState& state, std::size_t index,
                                                              Prefer prefer);

// Whether a due date is one the portfolio's date reader accepts (a year, a month, a quarter or
// a day); the portfolio code owns that reader.
using DateCheck = std::function<bool(std::string_view)>;

// Sets (or, with a blank text, clears) the due date of a closed draft as "Set draft due date".
// The text is stored trimmed, as typed. Refused while a draft is open, for a missing draft,
// and for a text `is_date` does not accept.
[[nodiscard]] model::CoreResult<void> set_draft_target(draft::DocumentState& state, std::size_t index,
                                                       std::string_view target, const DateCheck& is_date);

} // namespace quav::core::draft
