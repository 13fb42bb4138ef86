// The undo and redo history of an open document: whole models, the change counter and the
// unsaved-changes flag.
//
// Every change is recorded by record_step: apply_with_history labels an edit, applies it to a
// copy of the model and hands the model it replaced to record_step; a change made outside an
// edit operation (a draft made, applied or discarded, a review draft, an import, a due date)
// hands its model from before to record_change. Either way a step is kept only when something
// really changed, under the same limit, and clears redo. The history holds whole models;
// because a model's records are shared (see core/model/shared_record.hpp) a step costs the
// records the edit changed, not a copy of the model. Undo, redo and history steps swap whole
// models between the working model and the two stacks.
//
// The functions take any document that has the history's parts (`HistoryDocument`), so the
// document state above the engine (core/draft/document_state.hpp) can keep what the engine does
// not know of beside them. Nothing here locks: the application keeps one document behind one
// lock, and the caller holds it for the whole operation.
#pragma once

#include "base/json/record.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_outcome.hpp"
#include "core/edit/op.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quav::core::edit {

// One undo or redo step: the model as it was, and the label of the change.
struct HistoryEntry {
    model::Model model;
    std::string label;
};

using HistoryStack = std::vector<HistoryEntry>;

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

template <class State>
concept HistoryDocument = requires(State& state) {
    requires std::same_as<decltype(state.model), model::Model>;
    requires std::same_as<decltype(state.undo), HistoryStack>;
    requires std::same_as<decltype(state.redo), HistoryStack>;
    requires std::same_as<decltype(state.revision), std::uint64_t>; // rises with every change
    requires std::same_as<decltype(state.dirty), bool>;
};

// The parts of a document the history changes.
struct HistoryParts {
    model::Model& model;
    HistoryStack& undo; // oldest first
    HistoryStack& redo; // oldest first
    std::uint64_t& revision;
    bool& dirty;
};

template <HistoryDocument State>
[[nodiscard]] HistoryParts history_parts(State& state) {
    return HistoryParts{state.model, state.undo, state.redo, state.revision, state.dirty};
}

// Another function in the place of apply_edit: for wrapping the engine, and for tests that make
// a branch fail in ways the real branches cannot be made to.
using EditApplier = model::CoreResult<EditOutcome> (*)(model::Model&, Op);

// Applies one operation as one undoable step. On failure the working model, the stacks,
// `dirty` and `revision` are exactly as before, whatever the edit had changed, and also when a
// branch threw: the exception's text comes back as an Invalid error.
[[nodiscard]] model::CoreResult<EditOutcome> apply_to_history(HistoryParts parts, Op op, EditApplier apply);

// Records `before` as the step that led to the working model: the undo stack keeps it under
// `label`, up to the history limit; redo is cleared; the document is dirty and its revision
// rises. A change that left the model equal to `before` records nothing; false then. `before`
// is taken only once there is room for it, so when that fails it is still the caller's.
bool record_step(HistoryParts parts, model::Model&& before, std::string label);

// Undoes or redoes the newest step; false when its stack was empty (nothing changes then).
bool undo_step(HistoryParts parts);
bool redo_step(HistoryParts parts);

[[nodiscard]] HistoryLabels history_labels(const HistoryStack& undo, const HistoryStack& redo);

template <HistoryDocument State>
[[nodiscard]] model::CoreResult<EditOutcome> apply_with_history(State& state, Op op) {
    return apply_to_history(history_parts(state), std::move(op), &apply_edit);
}

template <HistoryDocument State>
[[nodiscard]] model::CoreResult<EditOutcome> apply_with_history(State& state, Op op, EditApplier apply) {
    return apply_to_history(history_parts(state), std::move(op), apply);
}

// Records a change of the document's model made outside an edit operation (see record_step).
template <HistoryDocument State>
bool record_change(State& state, model::Model before, std::string label) {
    return record_step(history_parts(state), std::move(before), std::move(label));
}

template <HistoryDocument State>
bool undo_edit(State& state) {
    return undo_step(history_parts(state));
}

template <HistoryDocument State>
bool redo_edit(State& state) {
    return redo_step(history_parts(state));
}

// Positive: that many undo steps; negative: that many redo steps; stops at an empty stack.
template <HistoryDocument State>
void step_edits(State& state, std::int64_t steps) {
    for (; steps > 0; --steps) {
        if (!undo_edit(state)) return;
    }
    for (; steps < 0; ++steps) {
        if (!redo_edit(state)) return;
    }
}

template <HistoryDocument State>
[[nodiscard]] HistoryLabels history_labels(const State& state) {
    return history_labels(state.undo, state.redo);
}

} // namespace quav::core::edit
