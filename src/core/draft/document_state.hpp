// The open document as the edit engine sees it: the working model, its undo and redo history
// of whole models, the change counter and the unsaved-changes flag.
//
// Every change goes through apply_with_history, which labels the edit, applies it to a copy
// of the model and keeps the model it replaced as an undo step only when something really
// changed. The history holds whole models; because a model's records are shared (see
// core/model/shared_record.hpp) a step costs the records the edit changed, not a copy of the
// model. Undo, redo and history steps swap whole models between the working model and the two
// stacks.
//
// Nothing here locks: the application keeps one DocumentState behind one lock, and the caller
// holds it for the whole operation.
#pragma once

#include "core/draft/stash.hpp"
#include "core/edit/edit_outcome.hpp"
#include "core/edit/op.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/validate/validation_cache.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::edit {

// One undo or redo step: the model as it was, and the label of the change.
struct HistoryEntry {
    model::Model model;
    std::string label;
};

using HistoryStack = std::vector<HistoryEntry>;

// What the document keeps aside while a draft is open: the main model with its own history, and
// which draft of it is open (core/draft/stash.hpp fills and empties it).
using DraftStash = draft::DraftStash<HistoryStack>;

// The labels of both stacks, newest first.
struct HistoryLabels {
    std::vector<std::string> undo;
    std::vector<std::string> redo;

    friend bool operator==(const HistoryLabels&, const HistoryLabels&) = default;
};

const base::json::RecordDesc& json_record(const HistoryLabels*);

// Undo entries kept after a change, and the smaller number kept once the model has grown past
// kLargeModelElements elements.
inline constexpr std::size_t kHistoryLimit = 200;
inline constexpr std::size_t kLargeModelHistoryLimit = 25;
inline constexpr std::size_t kLargeModelElements = 2000;

struct DocumentState {
    model::Model model; // while a draft is open, the draft's model
    HistoryStack undo;  // oldest first
    HistoryStack redo;  // oldest first
    std::optional<std::filesystem::path> path;
    std::optional<DraftStash> stash; // present exactly while a draft is open
    std::uint64_t revision = 0;      // rises with every change; never goes down
    bool dirty = false;
    // What the issues of the last reply were found on, so that the next reply checks only what
    // its edit replaced. Shared by copies of the state: the cache tells models apart by their
    // records, so a copy gets the same issues from it.
    std::shared_ptr<validate::ValidationCache> validation = std::make_shared<validate::ValidationCache>();
};

// Applies one operation as one undoable step. On failure the working model, the stacks,
// `dirty` and `revision` are exactly as before, whatever the edit had changed, and also when a
// branch threw: the exception's text comes back as an Invalid error.
[[nodiscard]] model::CoreResult<EditOutcome> apply_with_history(DocumentState& state, Op op);

// The same with another function in the place of apply_edit: for wrapping the engine, and for
// tests that make a branch fail in ways the real branches cannot be made to.
using EditApplier = model::CoreResult<EditOutcome> (*)(model::Model&, Op);
[[nodiscard]] model::CoreResult<EditOutcome> apply_with_history(DocumentState& state, Op op, EditApplier apply);

// Undoes or redoes the newest step; false when its stack was empty (nothing changes then).
bool undo_edit(DocumentState& state);
bool redo_edit(DocumentState& state);

// Positive: that many undo steps; negative: that many redo steps; stops at an empty stack.
void step_edits(DocumentState& state, std::int64_t steps);

[[nodiscard]] HistoryLabels history_labels(const DocumentState& state);

// The validation issues of the working model, found through the document's cache.
[[nodiscard]] std::vector<validate::ValidationIssue> current_issues(const DocumentState& state);

// Writes the document to `path` (through a temporary file in the same folder, so a failed write
// leaves the old file whole), then records the path and clears `dirty`. While a draft is open
// the main model is written, with the draft's current state inside its draft record.
[[nodiscard]] model::CoreResult<void> save_document(DocumentState& state, const std::filesystem::path& path);

} // namespace quav::core::edit
