// Commands that read the open model for an analysis and change nothing: the lineage trace of
// one element and the reference-architecture preview. Each reads the working model (the open draft's, while a draft is open) under
// the document lock.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `element` (text) and `options` ({column, depth}, both optional): the trace report of the
// element, or of one of its columns. An id that names no element answers an empty trace rooted
// at that id; only the arguments can fail.
[[nodiscard]] CommandResult trace(CommandCall& call);

// `options` (the plan options, an object or an array): per lane what the reference-architecture
// planner would place there, and what it would leave out; or "view '{id}' not found".
[[nodiscard]] CommandResult reference_preview(CommandCall& call);

inline constexpr std::array kAnalysisCommands{
    CommandEntry{"trace", Runs::sync, trace},
    CommandEntry{"reference_preview", Runs::sync, reference_preview},
};

} // namespace quav::app::commands
