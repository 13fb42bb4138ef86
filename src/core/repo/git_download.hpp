// A remote repository brought into the local cache with the git command-line tool: a shallow
// clone the first time, a shallow fetch and hard reset after, then the copy's commit and
// branch. git runs from an argument vector with a clean environment: no inherited repository
// variables, only the https and ssh transports (plain http and git only to this computer), no
// prompt, and a sign-in header that git sends only to the clone address's own origin.
#pragma once

#include "core/code/scan_preparation.hpp"
#include "core/model/core_error.hpp"
#include "core/repo/remote_repository.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::repo {

struct GitRun {
    std::vector<std::string> arguments;
    std::optional<std::filesystem::path> working_folder;
    std::optional<std::string> header_line;
    // The clone address the header and the transports are scoped to.
    std::string remote_url;
    std::chrono::milliseconds deadline = std::chrono::minutes(15);
};

// git's standard output, or its failure in the user's words. Finished lines of git's error
// output go to `progress` as they come.
[[nodiscard]] model::CoreResult<std::string> run_git(const GitRun& run, const code::ProgressReport& progress);

struct DownloadInput {
    RemoteRepo repo; // without credential
    std::optional<std::string> header_line;
    std::filesystem::path folder;
};

struct RemoteCheckout {
    RemoteRepo repo;
    std::filesystem::path folder;
    std::string current_branch;
    std::string commit;
};

[[nodiscard]] model::CoreResult<RemoteCheckout> download_repository(const DownloadInput& input,
                                                                    const code::ProgressReport& progress);

// Held while one repository and branch is downloaded and scanned, so that two scans of it never
// work in one folder at once.
[[nodiscard]] std::unique_lock<std::mutex> lock_repository_folder(const std::filesystem::path& folder);

// Whether the address may be cloned at all: https and ssh anywhere; http and git only from
// 127.0.0.1 (the test servers); never an address git could read as an option.
[[nodiscard]] model::CoreResult<void> check_clone_address(std::string_view url);

// The reason git gives in its error output: the last line with "fatal" or "error", else the last.
[[nodiscard]] model::CoreError git_failure(std::string_view error_text);

} // namespace quav::core::repo
