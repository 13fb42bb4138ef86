// The crash-recovery commands. The pages call `autosave` every minute while the document has
// unsaved changes, and at start ask `recovery_info` whether a copy is waiting, then restore it
// or clear it. The back end keeps no timer: copies are written exactly when the pages ask.
#pragma once

#include "app/commands/command.hpp"
#include "app/state.hpp"

#include <expected>
#include <string>

namespace quav::app::commands {

// The body of `autosave`, also run by a forced close: true when the copy was written, false
// when the document was clean and this session's copy was deleted.
[[nodiscard]] std::expected<bool, std::string> autosave_document(AppState& state);

// Dirty: writes the model to be saved and its record, replies true. Clean: deletes this
// session's copy, replies false.
[[nodiscard]] CommandResult autosave(CommandCall& call);
// The record of the copy waiting to be offered, or null.
[[nodiscard]] CommandResult recovery_info(CommandCall& call);
// Makes the offered copy the open document: dirty, nothing to undo, its recorded path.
[[nodiscard]] CommandResult recovery_restore(CommandCall& call);
// The user's "discard": deletes the offered copy and this session's own. Replies null.
[[nodiscard]] CommandResult recovery_clear(CommandCall& call);

} // namespace quav::app::commands
