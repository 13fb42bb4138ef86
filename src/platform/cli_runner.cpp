/*
 * Runs one tool through the child-process helper and reduces the result to trimmed output or a
 * single error. `run_cli` and `run_cli_blocking` only adapt their arguments and end in
 * `run_cli_process`, which tests the outcomes in a fixed order: not started, timed out, input not
 * delivered, failed, empty output. The first that applies decides the message.
 */
#include "platform/cli_runner.hpp"

#include "base/child_process.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_lossy.hpp"

#include <fmt/format.h>

namespace quav::platform {
namespace {

// UTF-8 with each invalid sequence replaced, Unicode white space trimmed from both ends.
std::string decoded(std::string_view bytes) {
    const std::string text = base::utf8_lossy(bytes);
    return std::string(base::trim_white_space(text));
}

} // namespace

base::CoreResult<std::string> run_cli_process(std::vector<std::string> arguments, std::optional<std::string> input,
                                              std::chrono::milliseconds time_limit) {
    // `front()` on an empty vector is undefined, so this comes before the name is taken.
    if (arguments.empty()) return std::unexpected(base::CoreError::io("no tool named"));
    const std::string tool = arguments.front();
    base::ChildProcessRequest request;
    request.program = tool;
    request.arguments.assign(std::next(arguments.begin()), arguments.end());
    request.deadline = time_limit;
    // Noted before the move below, so the later test does not rest on a moved-from optional.
    const bool has_input = input.has_value();
    request.input = std::move(input);
    const auto ran = base::run_child_process(request);
    if (!ran)
        return std::unexpected(
            base::CoreError::io(fmt::format("{} is not installed or not on PATH ({})", tool, ran.error().message())));
    // Tested ahead of the exit state, so a run past its limit is reported as a timeout however the
    // process ended.
    if (ran->timed_out) return std::unexpected(base::CoreError::io(fmt::format("{} did not finish (timed out)", tool)));
    const bool succeeded = ran->exit_code == 0 && ran->end_signal == 0;
    // An undelivered input matters only when the tool claims success; a tool that failed has its
    // own failure reported instead.
    if (has_input && ran->input_error && succeeded)
        return std::unexpected(
            base::CoreError::io(fmt::format("could not send the input to {} ({})", tool, ran->input_error.message())));
    if (!succeeded) {
        // Standard output is ignored on failure. Blanks are trimmed before the full stops go, so "
        // Login first.. " becomes "Login first"; a complaint of full stops alone ends up empty and
        // falls through to the signal or exit code.
        std::string complaint = decoded(ran->error_output);
        // The connectors end the sentence with their own remedy ("… Run `az login` first."), so
        // the tool's own full stop would double it.
        while (complaint.ends_with('.')) complaint.pop_back();
        if (!complaint.empty()) return std::unexpected(base::CoreError::io(std::move(complaint)));
        if (ran->end_signal != 0)
            return std::unexpected(
                base::CoreError::io(fmt::format("{} exited with signal: {}", tool, ran->end_signal)));
        return std::unexpected(base::CoreError::io(fmt::format("{} exited with exit code: {}", tool, ran->exit_code)));
    }
    std::string output = decoded(ran->output);
    // Blank output with exit code 0 is still an error, so a caller that gets a value never has to
    // test it for emptiness.
    if (output.empty()) return std::unexpected(base::CoreError::io(fmt::format("{} returned nothing", tool)));
    return output;
}

base::CoreResult<std::string> run_cli_blocking(const std::vector<std::string_view>& arguments,
                                               std::optional<std::string> input) {
    return run_cli_process(std::vector<std::string>(arguments.begin(), arguments.end()), std::move(input));
}

base::CoreResult<std::string> run_cli(const std::vector<std::string_view>& arguments) {
    return run_cli_blocking(arguments, std::nullopt);
}

} // namespace quav::platform
