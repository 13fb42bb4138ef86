/*
 * Turns the chosen sign-in method into the token git should use, or into no token at all. A pasted
 * token is trimmed and returned, while the two command-line methods run az or gh and take what the
 * tool prints. A tool's failure comes back as a sign-in error that names the tool, the cause and
 * the login command to run.
 */
#include "app/connectors/cli_token.hpp"

#include "base/child_process.hpp"
#include "base/unicode_text.hpp"

namespace quav::app::connectors {
namespace {

using core::repo::ConnectorError;

// The runner's text of a failed tool: its own error line, else how it ended.
std::expected<std::string, std::string> run_tool(std::string program, std::vector<std::string> arguments) {
    const auto result = base::run_child_process(
        {.program = std::move(program), .arguments = std::move(arguments), .deadline = std::chrono::seconds(60)});
    // The checks go from "did not start" to "ran too long" to "ended badly", so a run stopped at
    // the deadline is not reported by its exit code.
    if (!result) return std::unexpected(result.error().message());
    if (result->timed_out) return std::unexpected(std::string("no answer after 60 seconds"));
    if (result->exit_code != 0) {
        const std::string_view text = base::trim_white_space(result->error_output);
        // A tool that fails silently with status 1 gives "exit code 1".
        return std::unexpected(text.empty() ? "exit code " + std::to_string(result->exit_code) : std::string(text));
    }
    return std::string(base::trim_white_space(result->output));
}

} // namespace

std::expected<std::optional<std::string>, ConnectorError> git_token_from_cli(const core::repo::Auth& auth) {
    using core::repo::AuthMethod;
    switch (auth.method()) {
    case AuthMethod::git: return std::nullopt;
    case AuthMethod::token: {
        const std::string_view token = base::trim_white_space(auth.token());
        // A blank token means the same as the git method, no token, and is not an error.
        if (token.empty()) return std::nullopt;
        return std::string(token);
    }
    case AuthMethod::azure_cli: {
        // With --query and tsv output the tool prints the bare value without JSON quotes, so the
        // trimmed text is the token itself.
        auto token = run_tool("az", {"account", "get-access-token", "--resource",
                                     "499b84ac-1321-427f-aa17-267ca6975798", "--query", "accessToken", "-o", "tsv"});
        if (!token)
            return std::unexpected(ConnectorError::sign_in("Azure CLI: " + token.error() + ". Run `az login` first."));
        return std::move(*token);
    }
    case AuthMethod::github_cli: {
        auto token = run_tool("gh", {"auth", "token"});
        if (!token)
            return std::unexpected(
                ConnectorError::sign_in("GitHub CLI: " + token.error() + ". Run `gh auth login` first."));
        return std::move(*token);
    }
    }
    // Reached only by a method value that no case above names.
    return std::nullopt;
}

} // namespace quav::app::connectors
