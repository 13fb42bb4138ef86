// The open document: the working model with its undo and redo history (core/edit/history.hpp),
// where it is saved, the stash that holds the main model aside while a draft is open, and the
// validation cache of its replies.
//
// Here above the edit engine rather than in it, because the stash and the cache belong to the
// drafts and to validation, which the engine does not know. Every change still goes through
// the engine's history: edit::apply_with_history, edit::undo_edit and the other steps take
// this state as it stands.
//
// Nothing here locks: the application keeps one DocumentState behind one lock, and the caller
// holds it for the whole operation.
#pragma once

#include "core/draft/stash.hpp"
#include "core/edit/history.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/validate/validation_cache.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace quav::core::draft {

struct DocumentState {
    model::Model model;      // while a draft is open, the draft's model
    edit::HistoryStack undo; // oldest first
    edit::HistoryStack redo; // oldest first
    std::optional<std::filesystem::path> path;
    // What the document keeps aside while a draft is open: the main model with its own history,
    // and which draft of it is open (stash.hpp fills and empties it). Present exactly while a
    // draft is open.
    std::optional<DraftStash<edit::HistoryStack>> stash;
    std::uint64_t revision = 0; // rises with every change; never goes down
    bool dirty = false;
    // What the issues of the last reply were found on, so that the next reply checks only what
    // its edit replaced. Shared by copies of the state: the cache tells models apart by their
    // records, so a copy gets the same issues from it.
    std::shared_ptr<validate::ValidationCache> validation = std::make_shared<validate::ValidationCache>();
};

// The validation issues of the working model, found through the document's cache.
[[nodiscard]] std::vector<validate::ValidationIssue> current_issues(const DocumentState& state);

// Writes the document to `path` (through a temporary file in the same folder, so a failed write
// leaves the old file whole), then records the path and clears `dirty`. While a draft is open
// the main model is written, with the draft's current state inside its draft record.
[[nodiscard]] model::CoreResult<void> save_document(DocumentState& state, const std::filesystem::path& path);

} // namespace quav::core::draft
