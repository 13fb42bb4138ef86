// Bringing a finished import into the document. An import either merges into the working model
// as one undoable step, or, when it re-syncs a source the model already holds and the user
// reviews re-syncs, waits in a draft named "{source} sync" until it is applied.
//
// The import merge itself lives with the import code; these operations take it as a function
// that merges the one import result into the model it is given, so that the document steps
// here stay the same whichever import runs. The caller keeps the merge's own summary (its
// counts) and puts the change summary and the review draft's index returned here into it.
//
// The caller holds the document lock for the whole call.
#pragma once

#include "core/draft/document_state.hpp"
#include "core/model/core_error.hpp"
#include "core/summary/describe_changes.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quav::core::draft {

// Merges one import result into the given model. On an error the model may be half changed;
// the operations below then put their own copy back.
using ImportMerge = std::function<model::CoreResult<void>(model::Model&)>;

struct ImportOutcome {
    summary::Diff changes;            // from the model before the import to the model (or draft) after it
    std::optional<std::size_t> draft; // the review draft's index, when the import went into one
};

// Whether the user reviews re-syncs of a source the model already holds.
enum class ReviewSyncs : std::uint8_t { off, on };

// The source name of the assistant's own additions, which are reviewed as proposals instead.
inline constexpr std::string_view kAssistantSource = "ai";

// Where an import comes from. One tool reads many sources (two databases on one server, two
// schedule files): an import re-syncs only what the model holds of its own.
struct ImportSource {
    // The source's name ("postgres"): the step "Import from {name}", the draft "{Name} sync".
    std::string_view name;
    // The name and what the run read: the review draft's `source`, so that a re-sync replaces
    // only the review draft of that same source.
    std::string_view key;
    // Whether the working model already holds what the import re-syncs.
    std::function<bool(const model::Model&)> held;
};

// Merges the import into the working model (the open draft's while one is open) as the step
// "Import from {source}". A merge that changes nothing records no step. The changes name the
// lines it added by their ids alone (summary::AddedLines::by_id): the model holds them.
[[nodiscard]] model::CoreResult<ImportOutcome> merge_import_with_history(draft::DocumentState& state,
                                                                         std::string_view source,
                                                                         const ImportMerge& merge,
                                                                         const summary::LineageTracer& trace = {});

// A re-sync (the model holds what the source delivers) with review on, no draft open and a source
// other than the assistant goes into a review draft "{Source} sync", replacing an older review
// draft of the same key, as the step "Review {name}"; the model's items stay as they are. A
// re-sync that would change nothing makes no draft. Everything else merges as above.
[[nodiscard]] model::CoreResult<ImportOutcome> import_as_draft(draft::DocumentState& state, const ImportSource& source,
                                                               ReviewSyncs review, const ImportMerge& merge,
                                                               const summary::LineageTracer& trace = {});

} // namespace quav::core::draft
