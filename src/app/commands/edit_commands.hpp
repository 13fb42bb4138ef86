// The commands that change the document one edit operation at a time, and walk its history.
// Each holds the document lock from before the step until its reply record is built, so the
// reply describes exactly the state the step produced even when other callers wait for the
// lock; the JSON is written after the lock is let go.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `op`: the edit. Replies the document snapshot and the created id.
[[nodiscard]] CommandResult apply(CommandCall& call);
// `op`: only `move_nodes`. Replies the undo state without the model.
[[nodiscard]] CommandResult apply_quiet(CommandCall& call);
// `op`: the edit. Replies only what changed, or the snapshot when a delta cannot carry it.
[[nodiscard]] CommandResult apply_delta(CommandCall& call);

// One step back or forward; an empty stack is no failure. Reply the snapshot.
[[nodiscard]] CommandResult undo(CommandCall& call);
[[nodiscard]] CommandResult redo(CommandCall& call);
// The same, answered as apply_delta answers.
[[nodiscard]] CommandResult undo_delta(CommandCall& call);
[[nodiscard]] CommandResult redo_delta(CommandCall& call);
// `steps`: positive undoes, negative redoes that many, stopping at an empty stack.
[[nodiscard]] CommandResult step_history(CommandCall& call);

inline constexpr std::array kEditCommands{
    CommandEntry{"apply", Runs::sync, apply},
    CommandEntry{"apply_quiet", Runs::sync, apply_quiet},
    CommandEntry{"apply_delta", Runs::sync, apply_delta},
    CommandEntry{"undo", Runs::sync, undo, Overtakes::refused_meanwhile},
    CommandEntry{"redo", Runs::sync, redo, Overtakes::refused_meanwhile},
    CommandEntry{"undo_delta", Runs::sync, undo_delta, Overtakes::refused_meanwhile},
    CommandEntry{"redo_delta", Runs::sync, redo_delta, Overtakes::refused_meanwhile},
    CommandEntry{"step_history", Runs::sync, step_history, Overtakes::refused_meanwhile},
};

} // namespace quav::app::commands
