/*
 * Finds the token for git access by the chosen sign-in method. An error means a command line tool
 * failed; success without a value means there is no token to use.
 */
#include "app/connectors/repo/cli_token.hpp"

#include "app/connectors/entra/entra_sign_in.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "platform/cli_runner.hpp"

namespace quav::app::connectors::repo {
namespace {

using core::model::CoreError;

using core::model::CoreResult;

// Azure DevOps as a resource of Microsoft Entra ID: the Azure CLI issues its token for this id.
constexpr std::string_view kAzureDevOpsResource = "499b84ac-1321-427f-aa17-267ca6975798";

} // namespace

CoreResult<std::optional<std::string>> git_token_from_cli(const core::repo::Auth& auth) {
    using core::repo::AuthMethod;
    switch (auth.method()) {
    case AuthMethod::git: return std::nullopt;
    case AuthMethod::token: {
        const std::string_view token = base::trim_white_space(auth.token());
        // A token of nothing but white space counts as none, not as an error.
        if (token.empty()) return std::nullopt;
        return std::string(token);
    }
    case AuthMethod::azure_cli: {
        // A failure of the Azure CLI is returned to the caller from here.
        return TRY(azure_cli_token(kAzureDevOpsResource));
    }
    case AuthMethod::github_cli: {
        // Prints the token of the account gh is signed in with.
        auto token = platform::run_cli({"gh", "auth", "token"});
        if (!token)
            return std::unexpected(
                CoreError::sign_in("GitHub CLI: " + token.error().text() + ". Run `gh auth login` first."));
        return std::move(*token);
    }
    }
    // Reached only by a method value that no case names.
    return std::nullopt;
}

} // namespace quav::app::connectors::repo
