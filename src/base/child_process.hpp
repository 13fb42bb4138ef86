// Child processes started from an argument vector (never through a shell), with standard input
// from the null device (or a text written on a thread of its own) and both output pipes read at
// once, so that a child writing much to one pipe while we wait on the other, or before it has
// read its input, cannot stall either side; a deadline ends a child that hangs, and its helpers.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace quav::base {

struct ChildProcessRequest {
    std::string program; // looked up on PATH when it holds no "/"
    std::vector<std::string> arguments;
    std::optional<std::filesystem::path> working_folder;
    // Removed from the inherited environment before `set_environment` is added.
    std::vector<std::string> remove_environment;
    std::vector<std::pair<std::string, std::string>> set_environment;
    std::chrono::milliseconds deadline = std::chrono::minutes(10);
    // The child's whole standard input, written on a thread of its own; none: the null device.
    std::optional<std::string> input;
    // Each piece of standard error as it arrives.
    std::function<void(std::string_view)> on_error_output;
    // Ended, with its helpers, when the program ends (`end_child_processes`). Only a child that
    // hands the user something of their own to keep (a web browser it opens) is left running.
    bool ended_with_program = true;
};

struct ChildProcessResult {
    int exit_code = -1;   // -1 when a signal ended the child
    int end_signal = 0;   // the signal that ended it, else 0
    bool timed_out = false;
    // Why the input could not be written whole (the child ended or closed it first); empty
    // when it was, or when there was none.
    std::error_code input_error;
    std::string output;
    std::string error_output;
};

// The error when the child cannot be started (ENOENT for a missing program), ECANCELED once the
// program has begun to end its children.
[[nodiscard]] std::expected<ChildProcessResult, std::error_code> run_child_process(const ChildProcessRequest& request);

// Ends every child still running, each with the helpers in its process group: asked to stop
// first, killed once `grace` has passed. Called when the program ends, so that no sign-in tool
// (or anything it started) outlives it; no child starts after it.
void end_child_processes(std::chrono::milliseconds grace);

// Makes SIGINT, SIGTERM and SIGHUP ask every running child to stop before they end the program
// as they would have. A child runs in a process group of its own, so a signal meant for the
// program never reaches it by itself. With `last_words`, the signal first runs them on a thread
// of their own and waits for them up to `grace` (the program's last recovery copy); a second
// signal meanwhile ends the program at once.
void end_child_processes_on_termination_signals(std::function<void()> last_words = {},
                                                std::chrono::milliseconds grace = {});
// From here on a signal runs no last words: what they reach is about to go. Waits for last words
// already running.
void forget_last_words();

} // namespace quav::base
