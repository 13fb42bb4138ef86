/*
 * Compares the working model with the caller's copy from before the change and, if they differ,
 * keeps that copy as one undo entry.
 */
#include "core/draft/history_step.hpp"

namespace quav::core::draft {

bool record_change(draft::DocumentState& state, model::Model before, std::string label) {
    if (state.model == before) return false;
    state.undo.push_back(edit::HistoryEntry{std::move(before), std::move(label)});
    std::size_t limit =
        state.model.elements.size() > edit::kLargeModelElements ? edit::kLargeModelHistoryLimit : edit::kHistoryLimit;
    if (state.undo.size() > limit) {
        // The oldest entries stand at the front; with two too many, the first two go.
        state.undo.erase(state.undo.begin(), state.undo.end() - static_cast<std::ptrdiff_t>(limit));
    }
    state.redo.clear();
    state.dirty = true;
    ++state.revision;
    return true;
}

} // namespace quav::core::draft
