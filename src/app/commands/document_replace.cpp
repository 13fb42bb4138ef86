/*
 * Clears the undo, redo, stash and revision of the incoming document before taking the lock, so
 * that the lock covers just the move and the snapshot.
 */
#include "app/commands/document_replace.hpp"

namespace quav::app::commands {

core::draft::DocumentState fresh_document(core::model::Model model) {
    core::draft::DocumentState document;
    document.model = std::move(model);
    return document;
}

DocumentSnapshot replace_document(AppState& state, core::draft::DocumentState fresh) {
    fresh.undo.clear();
    fresh.redo.clear();
    fresh.stash.reset();
    fresh.revision = 0;
    auto document = state.lock();
    *document = std::move(fresh);
    return build_snapshot(*document);
}

} // namespace quav::app::commands
