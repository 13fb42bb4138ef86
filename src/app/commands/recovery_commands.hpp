// The crash-recovery commands. The pages call `autosave` every minute while the document has
// unsaved changes, and at start ask `recovery_info` whether a copy is waiting, then restore it
// or clear it. The back end keeps no timer: copies are written exactly when the pages ask.
#pragma once

#include "app/commands/command.hpp"
#include "app/state.hpp"
#include "core/model/core_error.hpp"

#include <array>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace quav::app::commands {

// true when the copy was written, false when the document was clean and this session's copy
// was deleted; else the failure.
using AutosaveDone = std::move_only_function<void(core::model::CoreResult<bool>)>;

// The body of `autosave`: takes what the copy needs under the document's lock and hands the
// writing to the recovery thread (recovery_files.hpp), which calls `done` once the files are
// written. A clean document's copy is deleted before this returns.
void autosave_in_turn(AppState& state, AutosaveDone done);
// The same, waiting for the outcome: for a forced close, which must not end the program before
// the copy is written.
[[nodiscard]] core::model::CoreResult<bool> autosave_document(AppState& state);

// Dirty: writes the model to be saved and its record, replies true once they are written.
// Clean: deletes this session's copy, replies false. The executor moves on to the next call
// while the files are written.
[[nodiscard]] CommandResult autosave(CommandCall& call);
// The record of the earliest copy a session no longer running left, with the `id` an answer
// names it by, or null. This session's own copy is never offered.
[[nodiscard]] CommandResult recovery_info(CommandCall& call);
// Makes the offered copy the open document: dirty, nothing to undo, its recorded path. With an
// `id`, only that offer, and null (nothing done) once it was answered; without one the first
// offer, or kNothingToRestore.
[[nodiscard]] CommandResult recovery_restore(CommandCall& call);
// The user's "discard": deletes the offered copy, and the next one is offered. With an `id`,
// only that offer, and nothing once it was answered; without one the first offer, or with
// nothing on offer this session's own copy. Replies null. With `keep_offer` true only this
// session's own copy goes (a reset of the preferences).
[[nodiscard]] CommandResult recovery_clear(CommandCall& call);

// Sent to every page with `{ id }` once an offer was restored or discarded.
inline constexpr std::string_view kRecoveryAnsweredEvent = "recovery-answered";
inline constexpr std::string_view kNothingToRestore = "no unsaved work is waiting to be restored";

inline constexpr std::array kRecoveryCommands{
    CommandEntry{"autosave", Runs::sync, autosave, Overtakes::hand_offs},
    CommandEntry{"recovery_info", Runs::sync, recovery_info, Overtakes::hand_offs},
    CommandEntry{"recovery_restore", Runs::sync, recovery_restore, Overtakes::refused_meanwhile},
    CommandEntry{"recovery_clear", Runs::sync, recovery_clear},
};

} // namespace quav::app::commands
