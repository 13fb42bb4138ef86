// The draft and version commands: making, opening, closing, comparing, applying and discarding
// drafts of the model, setting a draft's due date, and comparing a saved version with the model.
// `index` commands also take the `name` and `created_at` of the draft the page painted there
// and refuse "that draft is gone" when another draft sits at that position now.
// Each locks the document for its whole body, calls the draft engine (core/draft) and answers
// the document snapshot, or a comparison that changes nothing. Indexes are zero-based positions
// in the main model's drafts list, or in the working model's versions list.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `name`, `note`. Closes any open draft, makes a draft of the main model and opens it.
[[nodiscard]] CommandResult draft_new(CommandCall& call);
// `index`. Opening the draft that is open already changes nothing.
[[nodiscard]] CommandResult draft_open(CommandCall& call);
// Stores the open draft's work in its record and goes back to the model; never fails.
[[nodiscard]] CommandResult draft_close(CommandCall& call);
// `index`, `preferDraft`. Replies {snapshot, report}.
[[nodiscard]] CommandResult draft_apply(CommandCall& call);
// `index`. Replies {diff, preview}; the document is not changed.
[[nodiscard]] CommandResult draft_compare(CommandCall& call);
// `index`. Closes any open draft, then removes the draft as one undoable step.
[[nodiscard]] CommandResult draft_discard(CommandCall& call);
// `index`, `target`. Sets or (blank) clears a closed draft's due date as one undoable step.
[[nodiscard]] CommandResult draft_set_target(CommandCall& call);
// `on`. Turns the process-wide switch that sends re-syncs into review drafts; replies null.
[[nodiscard]] CommandResult set_review_syncs(CommandCall& call);
// `index`. Replies what changed from the saved version to the model.
[[nodiscard]] CommandResult compare_version(CommandCall& call);

inline constexpr std::array kDraftCommands{
    CommandEntry{"draft_new", Runs::sync, draft_new},
    CommandEntry{"draft_open", Runs::sync, draft_open},
    CommandEntry{"draft_close", Runs::sync, draft_close},
    CommandEntry{"draft_apply", Runs::sync, draft_apply},
    CommandEntry{"draft_compare", Runs::sync, draft_compare},
    CommandEntry{"draft_discard", Runs::sync, draft_discard},
    CommandEntry{"draft_set_target", Runs::sync, draft_set_target},
    CommandEntry{"compare_version", Runs::sync, compare_version},
    CommandEntry{"set_review_syncs", Runs::sync, set_review_syncs},
};

} // namespace quav::app::commands
