// Remote repository addresses: whatever a user pastes (a web address with a branch in it, an
// HTTPS or SSH clone address, a bare host and path) read into one record of provider, owner,
// project, name, branch and clone address; the sign-in header git and the listing send; the
// local cache folder's name; the listing's HTTP failure texts. Nothing here touches the network.
#pragma once

#include "base/secret.hpp"
#include "core/model/core_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quav::base::json {
struct RecordDesc;
struct UnionDesc;
} // namespace quav::base::json

namespace quav::core::repo {

enum class RepoProvider : std::uint8_t { github, azure_devops, gitlab, bitbucket, git };

[[nodiscard]] std::string_view json_name(RepoProvider provider);
[[nodiscard]] std::string_view display_name(RepoProvider provider);
[[nodiscard]] std::optional<RepoProvider> provider_from_json_name(std::string_view name);

enum class AuthMethod : std::uint8_t { git, token, azure_cli, github_cli };

// How the repository listing and the remote scan sign in to a git host: the tagged record under
// "auth", "method" naming the way. Absent, it is git's own sign-in.
struct Auth {
    struct Git {};
    // A personal access token for this one request: never written, logged or echoed.
    struct Token {
        base::Secret token;
    };
    struct AzureCli {};
    struct GithubCli {};

    std::variant<Git, Token, AzureCli, GithubCli> variant;

    [[nodiscard]] AuthMethod method() const { return static_cast<AuthMethod>(variant.index()); }
    // The typed token; empty for the other ways in.
    [[nodiscard]] std::string_view token() const {
        const auto* typed = std::get_if<Token>(&variant);
        return typed == nullptr ? std::string_view() : typed->token.reveal();
    }
    [[nodiscard]] Auth copy() const;
    [[nodiscard]] static Auth of(AuthMethod method, std::string token = {});
};

const base::json::UnionDesc& json_union(const Auth*);
const base::json::RecordDesc& json_record(const Auth::Token*);

struct RemoteRepo {
    RepoProvider provider = RepoProvider::git;
    std::string url;
    std::string owner;
    std::optional<std::string> project;
    std::string name;
    std::optional<std::string> branch;
    std::optional<std::string> credential; // never written out

    friend bool operator==(const RemoteRepo&, const RemoteRepo&) = default;
};

inline constexpr std::string_view kGitHubHost = "github.com";
inline constexpr std::string_view kGitHubApiHost = "api.github.com";
inline constexpr std::string_view kAzureDevOpsHost = "dev.azure.com";
inline constexpr std::string_view kAzureDevOpsOldDomain = "visualstudio.com";
inline constexpr std::string_view kGitLabHost = "gitlab.com";
inline constexpr std::string_view kBitbucketHost = "bitbucket.org";

[[nodiscard]] model::CoreResult<RemoteRepo> resolve_remote_repository(std::string_view typed);
[[nodiscard]] RemoteRepo classify_repository_host(std::string_view host, std::string_view path,
                                                  std::optional<std::string> branch, std::string display);

// The whole header line "Authorization: …".
[[nodiscard]] std::string git_auth_header(RepoProvider provider, const Auth& auth, std::string_view token);
// "{provider}-{owner or host}-{name}[-{branch}]-{hash}", made safe and lower-cased; the hash is
// of the repository's location and the branch, so two repositories never share a folder and
// one repository's addresses share one.
[[nodiscard]] std::string repo_cache_folder_name(const RemoteRepo& repo, const std::optional<std::string>& branch);
// The lower-cased host with its port when that is not the scheme's own, and the clone address's
// path with "." and ".." resolved, without empty segments or a trailing ".git" or "/":
// "host/x/api", "127.0.0.1:8080/x/api". Remote ids and the clone cache are keyed by it.
[[nodiscard]] std::string repository_location(const RemoteRepo& repo);
[[nodiscard]] model::CoreError listing_http_error(std::string_view service, std::uint16_t status,
                                                  const std::optional<std::string>& message);

// A branch git may be handed: a ref name by git's rules that cannot be read as an option.
[[nodiscard]] bool is_safe_branch_name(std::string_view branch);

// The host (lower-cased, without user part or port) and scheme of a clone address; the scheme
// is "ssh" for the SCP-like form.
struct CloneOrigin {
    std::string scheme;
    std::string host;
    std::string origin; // "scheme://host[:port]/", what git's per-URL settings match
};
[[nodiscard]] std::optional<CloneOrigin> clone_origin(std::string_view url);

// Whether the host lies at or below `domain` ("github.com" or "x.github.com", never "notgithub.com").
[[nodiscard]] bool host_is_or_below(std::string_view host, std::string_view domain);

} // namespace quav::core::repo
