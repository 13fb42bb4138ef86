// Commands that read the open model for an analysis and change nothing: the lineage trace of
// one element. Each reads the working model (the open draft's, while a draft is open) under
// the document lock.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `element` (text) and `options` ({column, depth}, both optional): the trace report of the
// element, or of one of its columns. An id that names no element answers an empty trace rooted
// at that id; only the arguments can fail.
[[nodiscard]] CommandResult trace(CommandCall& call);

inline constexpr std::array kAnalysisCommands{
    CommandEntry{"trace", Runs::sync, trace},
};

} // namespace quav::app::commands
