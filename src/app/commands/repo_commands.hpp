// The repository commands: a local folder's projects and connections (`repo_scan`), a remote
// repository downloaded with git and mapped (`repo_remote_scan`), and the repositories of a
// GitHub or Azure DevOps account (`repo_list`).
#pragma once

#include "app/commands/command.hpp"
#include "core/merge/import_result.hpp"
#include "core/repo/remote_repository.hpp"

#include <array>
#include <optional>
#include <string>

namespace quav::app::commands {

// `options` (path, name, create_views): the folder walked and its projects merged; progress as
// "connector-progress".
[[nodiscard]] CommandResult repo_scan(CommandCall& call);
// `request` (url, branch, auth, structure, connections, skip_tests, max_files).
[[nodiscard]] CommandResult repo_remote_scan(CommandCall& call);
// `request` (provider, owner, auth): the account's repositories.
[[nodiscard]] CommandResult repo_list(CommandCall& call);

inline constexpr std::array kRepoCommands{
    CommandEntry{"repo_scan", Runs::async, repo_scan},
    CommandEntry{"repo_remote_scan", Runs::async, repo_remote_scan},
    CommandEntry{"repo_list", Runs::async, repo_list},
};

// The repository's origin on one element: code.repo, code.provider, code.branch, code.commit,
// and "{provider} repository" as a software system's technology.
void stamp_remote_origin(const core::repo::RemoteRepo& repo, const std::string& branch, const std::string& commit,
                         core::model::Element& element);

// The code structure and the connections of one repository joined under its element: the
// connections first, top-level code packages under the repository (or its only, root project),
// nested packages under the project whose folder they are; at most ten notes of each part.
struct RemoteScanParts {
    std::optional<core::merge::ImportResult> connections;
    std::vector<std::string> connection_notes;
    std::optional<core::merge::ImportResult> code;
    std::vector<std::string> code_warnings;
};
[[nodiscard]] core::merge::ImportResult join_remote_scan(RemoteScanParts parts, const core::repo::RemoteRepo& repo,
                                                         const std::string& branch, const std::string& commit,
                                                         std::vector<std::string>& notes);

} // namespace quav::app::commands
