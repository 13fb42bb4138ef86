// Outside command-line tools that the user installed and signed in to (az, azd, gh, aws, gcloud,
// bq): one run of one tool to its end, turned into its output text or one short message the
// connectors wrap into their own sign-in texts. The tool starts from its argument vector, never
// through a shell, so no character of an argument can split it, start a second command or expand
// anything. Both output streams are drained at once and the input is written on its own thread,
// so a tool that fills one stream, or answers before it has read its input, cannot stall the run;
// a tool that hangs is ended, with its helpers, after the time limit.
//
// Connector readers already run on the connectors' own pool, so the runner blocks the thread it
// is called on; it keeps nothing between calls, and any number of runs may go at once.
#pragma once

#include "base/core_error.hpp"

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

inline constexpr std::chrono::milliseconds kCliTimeLimit = std::chrono::seconds(120);

// The tool's output (trimmed, never empty), or the message that says why there is none, without a
// closing full stop: callers end the sentence. `arguments` names the tool first; `input`, when
// given, is the tool's whole standard input, otherwise it reads the end at once.
[[nodiscard]] base::CoreResult<std::string> run_cli_process(std::vector<std::string> arguments,
                                                            std::optional<std::string> input,
                                                            std::chrono::milliseconds time_limit = kCliTimeLimit);

[[nodiscard]] base::CoreResult<std::string> run_cli_blocking(const std::vector<std::string_view>& arguments,
                                                             std::optional<std::string> input);

[[nodiscard]] base::CoreResult<std::string> run_cli(const std::vector<std::string_view>& arguments);

} // namespace quav::platform
