// Putting a whole new document in place of the open one: a new or sample model, an opened file
// or a restored recovery copy. The caller makes the new document without the lock, so a file
// that cannot be read or a sample that takes long to build holds nobody up and leaves the open
// document as it was.
#pragma once

#include "app/commands/document_snapshot.hpp"
#include "app/state.hpp"
#include "core/draft/document_state.hpp"
#include "core/model/model.hpp"

namespace quav::app::commands {

// A document that starts on `model`: nothing to undo or redo, no draft, no path, clean.
[[nodiscard]] core::draft::DocumentState fresh_document(core::model::Model model);

// Replaces the whole document under one hold of the lock and returns its snapshot, built
// before the lock is let go. The revision starts again at 0: the pages take the snapshot whole.
[[nodiscard]] DocumentSnapshot replace_document(AppState& state, core::draft::DocumentState fresh);

} // namespace quav::app::commands
