/*
 * Fetches a repository into a local folder by running the git program, and turns git's error
 * output into progress lines and readable errors. A download first checks the address and branch
 * name, then updates the copy already in the folder if it came from the same address, or else
 * replaces the folder with a shallow clone. Each git command goes through one function that clears
 * inherited git settings, limits the protocols and hands over the sign-in header. The folder lock
 * is separate: the download does not take it, so a caller must keep two downloads into one folder
 * apart.
 */
#include "core/repo/git_download.hpp"

#include "base/child_process.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_lossy.hpp"
#include "core/connectors/address_checks.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>

namespace quav::core::repo {
namespace {

namespace fs = std::filesystem;

// What `git rev-parse --local-env-vars` lists in the git of Debian 12; asked of git itself when
// it answers, so that a newer git's additions are dropped too.
const std::vector<std::string> kKnownLocalVariables{"GIT_ALTERNATE_OBJECT_DIRECTORIES",
                                                    "GIT_CONFIG",
                                                    "GIT_CONFIG_PARAMETERS",
                                                    "GIT_CONFIG_COUNT",
                                                    "GIT_OBJECT_DIRECTORY",
                                                    "GIT_DIR",
                                                    "GIT_WORK_TREE",
                                                    "GIT_IMPLICIT_WORK_TREE",
                                                    "GIT_GRAFT_FILE",
                                                    "GIT_INDEX_FILE",
                                                    "GIT_NO_REPLACE_OBJECTS",
                                                    "GIT_REPLACE_REF_BASE",
                                                    "GIT_PREFIX",
                                                    "GIT_SHALLOW_FILE",
                                                    "GIT_COMMON_DIR",
                                                    "GIT_INTERNAL_SUPER_PREFIX"};

// The names of the environment variables taken away from each git run. They are worked out once,
// on the first call, and kept for the life of the process; the initialization of a local static is
// thread-safe.
const std::vector<std::string>& local_variables() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out = kKnownLocalVariables;
        // This question to git must not itself be swayed by an inherited GIT_DIR or the like, so
        // the known names are removed for it too, and it runs in the temporary folder. If git is
        // missing or fails, the known list alone is used.
        const auto asked = base::run_child_process({.program = "git",
                                                    .arguments = {"rev-parse", "--local-env-vars"},
                                                    .working_folder = fs::temp_directory_path(),
                                                    .remove_environment = kKnownLocalVariables,
                                                    .deadline = std::chrono::seconds(10)});
        if (asked && asked->exit_code == 0) {
            std::size_t at = 0;
            const std::string& text = asked->output;
            while (at < text.size()) {
                const auto newline = text.find('\n', at);
                std::string name = text.substr(at, newline == std::string::npos ? std::string::npos : newline - at);
                // Git's list mostly repeats the known names, so only new ones are added. A last
                // name without a line end is taken as well.
                if (!name.empty() && std::ranges::find(out, name) == out.end()) out.push_back(std::move(name));
                if (newline == std::string::npos) break;
                at = newline + 1;
            }
        }
        // Our own settings come after; an inherited count would shift them.
        for (const char* name : {"GIT_CONFIG_COUNT", "GIT_CONFIG_PARAMETERS", "GIT_ALLOW_PROTOCOL", "GIT_ASKPASS",
                                 "GIT_SSH_COMMAND", "GIT_PROXY_COMMAND", "GIT_EXEC_PATH"}) {
            // Added even when git does not list them, as they could change which programs git
            // starts or which protocols it allows.
            if (std::ranges::find(out, name) == out.end()) out.emplace_back(name);
        }
        return out;
    }();
    return names;
}

// Compares the text alone: "localhost" and "::1" do not count as loopback here.
bool is_loopback(std::string_view host) { return host == "127.0.0.1"; }

// Cuts git's error output into lines at "\n" and "\r" (each progress redraw is a line); the
// piece after the last line end waits for the next chunk.
class ErrorLines {
public:
    // Keeps a reference, so the progress function must outlive this object. It may be empty; the
    // lines are then only collected.
    explicit ErrorLines(const code::ProgressReport& progress) : progress_(progress) {}

    // A chunk may end in the middle of a line: "fat" and then "al: x\n" give one line, "fatal: x".
    // With "\r\n" the second character ends an empty line, which finish() drops.
    void take(std::string_view piece) {
        pending_.append(piece);
        std::size_t start = 0;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            if (pending_[i] != '\n' && pending_[i] != '\r') continue;
            finish(std::string_view(pending_).substr(start, i - start));
            start = i + 1;
        }
        // Done after the loop, because the pieces handed to finish() are views into this text.
        pending_.erase(0, start);
    }

    const std::string& collected() const { return collected_; }

private:
    // Decodes only whole lines, so a character split between two chunks is joined again before its
    // bytes are read as UTF-8.
    void finish(std::string_view raw) {
        const std::string line = base::utf8_lossy(raw);
        const std::string_view trimmed = base::trim_white_space(line);
        if (trimmed.empty()) return;
        if (progress_) progress_(std::string(trimmed));
        collected_ += line;
        collected_ += '\n';
    }

    const code::ProgressReport& progress_;
    std::string pending_;
    std::string collected_;
};

} // namespace

// Picks the one line of git's output that best names the cause and sorts it into a sign-in error
// or a general one.
model::CoreError git_failure(std::string_view error_text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < error_text.size()) {
        const auto newline = error_text.find('\n', at);
        lines.push_back(
            error_text.substr(at, newline == std::string_view::npos ? std::string_view::npos : newline - at));
        if (newline == std::string_view::npos) break;
        at = newline + 1;
    }
    // Falls back to the last line when none names a failure, and to an empty text when there was
    // no output.
    std::string_view picked = lines.empty() ? std::string_view() : lines.back();
    // Searched from the end, so with several such lines the last one is chosen: after "error: a"
    // and "fatal: b" the reason is "fatal: b".
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->find("fatal") != std::string_view::npos || it->find("error") != std::string_view::npos) {
            picked = *it;
            break;
        }
    }
    const std::string reason(base::trim_white_space(picked));
    auto has = [&reason](std::string_view piece) { return reason.find(piece) != std::string::npos; };
    // Sign-in is tested first, so a reason that fits both groups is reported as a sign-in problem.
    if (has("Authentication") || has("could not read Username") || has("403") || has("401"))
        return model::CoreError::sign_in("git could not sign in (" + reason +
                                         "). Choose a sign-in method or a token with read access to the code");
    if (has("not found") || has("does not exist"))
        return model::CoreError::api("repository or branch not found (" + reason + ")");
    return model::CoreError::api("git: " + reason);
}

// Lets through https and ssh to any host, and http and git only to 127.0.0.1. Any other address
// that can be parsed gets an error naming its scheme.
model::CoreResult<void> check_clone_address(std::string_view url) {
    const auto refused = [&] {
        return std::unexpected(model::CoreError::input(fmt::format("'{}' is not a repository URL", url)));
    };
    // Git would read an address that begins with a hyphen as an option.
    if (url.starts_with('-')) return refused();
    // git reads a scheme in lower case only ("HTTPS://" finds no way to fetch): named here, not
    // left to git's own words.
    if (const auto scheme = connectors::written_scheme(url); scheme && base::ascii_lower(*scheme) != *scheme)
        return std::unexpected(model::CoreError::input(
            fmt::format("'{}' writes its scheme '{}' in capitals, which git does not read: write '{}'", url, *scheme,
                        base::ascii_lower(*scheme))));
    const auto origin = clone_origin(url);
    if (!origin) return refused();
    if (origin->scheme == "https" || origin->scheme == "ssh") return {};
    // The same loopback exception is made in run_git() for GIT_ALLOW_PROTOCOL; the two must change
    // together, or an address accepted here would be refused by git.
    if ((origin->scheme == "http" || origin->scheme == "git") && is_loopback(origin->host)) return {};
    return std::unexpected(
        model::CoreError::input("only https and ssh repository addresses are read (" + origin->scheme + " is not)"));
}

// Runs one git command and returns its output when it exits with 0. The remote address is needed
// even for local commands, as it decides the allowed protocols.
model::CoreResult<std::string> run_git(const GitRun& run, const code::ProgressReport& progress) {
    base::ChildProcessRequest request{.program = "git"};
    // The -C option belongs to git itself and must come before the command's name.
    if (run.working_folder) {
        request.arguments.push_back("-C");
        request.arguments.push_back(run.working_folder->string());
    }
    request.arguments.insert(request.arguments.end(), run.arguments.begin(), run.arguments.end());
    request.remove_environment = local_variables();
    // Git then fails when it lacks a name or password, instead of waiting at a prompt.
    request.set_environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
    const auto origin = clone_origin(run.remote_url);
    const bool loopback = origin && is_loopback(origin->host);
    // Git applies this to every transport it opens, so a redirect or submodule cannot switch to
    // another protocol, such as a local file.
    request.set_environment.emplace_back("GIT_ALLOW_PROTOCOL", loopback ? "https:ssh:http:git" : "https:ssh");
    if (run.header_line && origin && !origin->origin.empty()) {
        // Scoped to the clone address's origin: a redirect or a submodule elsewhere never gets it.
        request.set_environment.emplace_back("GIT_CONFIG_COUNT", "1");
        // One setting passed as a count, a key and a value in the environment, so the header does
        // not appear among the command's arguments.
        request.set_environment.emplace_back("GIT_CONFIG_KEY_0", "http." + origin->origin + ".extraHeader");
        request.set_environment.emplace_back("GIT_CONFIG_VALUE_0", *run.header_line);
    }
    request.deadline = run.deadline;
    ErrorLines lines(progress);
    request.on_error_output = [&lines](std::string_view piece) { lines.take(piece); };
    const auto result = base::run_child_process(request);
    if (!result) {
        return std::unexpected(model::CoreError::input(
            "git is needed to download repositories and was not found (" + result.error().message() +
            "). Install Git for Windows from https://git-scm.com/download/win"));
    }
    if (result->timed_out) {
        // Whole minutes, rounded down: a deadline of 90 seconds is reported as 1.
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(run.deadline).count();
        return std::unexpected(model::CoreError::api("git: no answer after " + std::to_string(minutes) +
                                                     " minutes; the download was stopped"));
    }
    if (result->exit_code == 0) return result->output;
    return std::unexpected(git_failure(lines.collected()));
}

// Waits until no other thread of this process holds the same folder, then returns the lock, which
// the caller keeps for as long as it works there. The mutex is not recursive, so a thread must not
// ask again for a folder it already holds.
std::unique_lock<std::mutex> lock_repository_folder(const fs::path& folder) {
    static std::mutex table_lock;
    static std::map<std::string, std::shared_ptr<std::mutex>> locks;
    std::shared_ptr<std::mutex> mutex;
    {
        // Guards only the table and is released before the wait below; otherwise one busy folder
        // would hold up callers for all the others.
        std::lock_guard guard(table_lock);
        // Normalized as text, without looking at the disk: "a/./b" and "a/b" share one mutex, but
        // a symbolic link and its target do not.
        auto& slot = locks[folder.lexically_normal().string()];
        if (!slot) slot = std::make_shared<std::mutex>();
        mutex = slot;
    }
    // The table keeps every mutex it made, so the one locked here outlives this function.
    return std::unique_lock<std::mutex>(*mutex);
}

model::CoreResult<RemoteCheckout> download_repository(const DownloadInput& input,
                                                      const code::ProgressReport& progress) {
    const auto& repo = input.repo;
    TRY(check_clone_address(repo.url));
    if (repo.branch && !is_safe_branch_name(*repo.branch))
        return std::unexpected(model::CoreError::input("'" + *repo.branch + "' is not a branch name"));
    const std::string target = input.folder.string();
    std::error_code error;
    // An empty function for the questions to git whose output is no news to the user.
    const code::ProgressReport silent;
    // A copy is updated only from the address it was cloned from: a fetch from "origin" in a
    // folder that another repository left there would scan that repository's code instead.
    bool reusable = fs::is_directory(input.folder / ".git", error);
    if (reusable) {
        const auto origin = run_git({.arguments = {"config", "--get", "remote.origin.url"},
                                     .working_folder = input.folder,
                                     .remote_url = repo.url},
                                    silent);
        // An exact comparison after trimming git's line end; an address written differently for
        // the same repository leads to a fresh clone.
        reusable = origin && base::trim_white_space(*origin) == repo.url;
    }
    if (reusable) {
        if (progress)
            progress("Updating " + repo.name + " from " + std::string(display_name(repo.provider)) + "\u2026");
        // The only step of an update that contacts the remote, hence the only one given the
        // header. Without a branch it asks for the remote's HEAD. A failure returns here and
        // leaves the old copy's files as they were.
        TRY(run_git({.arguments = {"fetch", "--depth", "1", "--progress", "--end-of-options", "origin",
                                   repo.branch.value_or("HEAD")},
                     .working_folder = input.folder,
                     .header_line = input.header_line,
                     .remote_url = repo.url},
                    progress));
        // Must follow the fetch, which writes FETCH_HEAD. It overwrites local changes to tracked
        // files; the clean after it removes untracked and ignored ones, and its failure does not
        // fail the download.
        TRY(run_git(
            {.arguments = {"reset", "--hard", "FETCH_HEAD"}, .working_folder = input.folder, .remote_url = repo.url},
            progress));
        (void)run_git({.arguments = {"clean", "-fdx"}, .working_folder = input.folder, .remote_url = repo.url},
                      progress);
    } else {
        // Looks at the entry itself, so a symbolic link with a missing target is found too.
        // Removing a link takes away the link and not what it points to.
        if (fs::exists(fs::symlink_status(input.folder, error))) {
            fs::remove_all(input.folder, error);
            if (error) return std::unexpected(model::CoreError::unreadable(input.folder.string(), error.message()));
        }
        if (progress)
            progress("Downloading " + repo.name + " from " + std::string(display_name(repo.provider)) + "\u2026");
        std::vector<std::string> arguments{"clone", "--depth", "1", "--single-branch", "--progress"};
        if (repo.branch) {
            arguments.push_back("--branch");
            arguments.push_back(*repo.branch);
        }
        // What follows is read as address and folder, even if it begins with a hyphen.
        arguments.push_back("--end-of-options");
        arguments.push_back(repo.url);
        arguments.push_back(target);
        TRY(run_git({.arguments = std::move(arguments), .header_line = input.header_line, .remote_url = repo.url},
                    progress));
    }
    RemoteCheckout checkout{.repo = repo, .folder = input.folder};
    // The commit and branch are extras: if git cannot tell them, the field stays as it was and the
    // download still succeeds.
    if (auto commit = run_git(
            {.arguments = {"rev-parse", "--short", "HEAD"}, .working_folder = input.folder, .remote_url = repo.url},
            silent))
        checkout.commit = std::string(base::trim_white_space(*commit));
    if (auto branch = run_git({.arguments = {"rev-parse", "--abbrev-ref", "HEAD"},
                               .working_folder = input.folder,
                               .remote_url = repo.url},
                              silent))
        checkout.current_branch = std::string(base::trim_white_space(*branch));
    return checkout;
}

} // namespace quav::core::repo
