/*
 * Turns what a user typed into a RemoteRepo: resolve_remote_repository splits the address into
 * host, path, branch and credential, and classify_repository_host finds the provider, owner and
 * name from the host and the shape of the path. The later functions work on that result: the
 * sign-in header, a location that is equal for different spellings of one address, and the cache
 * folder name built on that location. clone_origin is the shared reading of an address's scheme,
 * host and port. Nothing here contacts a server or keeps state.
 */
#include "core/repo/remote_repository.hpp"

#include "base/replace_all.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/connectors/text_helpers.hpp"
#include "core/repo/scan_result_steps.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

namespace quav::core::repo {
namespace {

struct ProviderRow {
    std::string_view json;
    std::string_view display;
};

// Indexed by the value of RepoProvider, and read back the same way in provider_from_json_name, so
// the rows must stand in the order of the enum.
constexpr std::array<ProviderRow, 5> kProviders{{{"github", "GitHub"},
                                                 {"azure_devops", "Azure DevOps"},
                                                 {"gitlab", "GitLab"},
                                                 {"bitbucket", "Bitbucket"},
                                                 {"other", "Git"}}};

// Repeated endings all go: "a.git.git" gives "a", and ".git" alone gives an empty name, which
// callers must expect.
std::string without_git_suffix(std::string_view name) {
    while (name.ends_with(".git")) name.remove_suffix(4);
    return std::string(name);
}

// Empty pieces are skipped, so "/a//b/" gives "a" and "b", and callers can count segments without
// minding extra slashes.
std::vector<std::string> path_segments(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t at = 0;
    while (at <= path.size()) {
        const auto slash = path.find('/', at);
        const std::string_view piece = path.substr(at, slash == path.npos ? path.npos : slash - at);
        if (!piece.empty()) segments.emplace_back(piece);
        if (slash == path.npos) break;
        at = slash + 1;
    }
    return segments;
}

// Joins the half-open range [from, to); a `to` past the end stops at the last segment, and an
// empty range gives an empty text.
std::string join_segments(const std::vector<std::string>& segments, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < segments.size(); ++i) {
        if (!out.empty()) out.push_back('/');
        out += segments[i];
    }
    return out;
}

// Puts back the encoding that percent_decoded removed, since a blank cannot stand in the clone
// address.
std::string blanks_as_percent_20(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ') out += "%20";
        else out.push_back(c);
    }
    return out;
}

// "%20" and the like as the bytes they stand for; a "%" not followed by two hex digits stays.
std::string percent_decoded(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        // -1 marks a character that is no hex digit, which keeps it apart from the digit 0.
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            // "%20" gives 2 * 16 + 0 = 32, the blank; the two digits are then skipped.
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Reads the Azure DevOps path shapes by where "_git" stands. Every branch sets `project`, which
// the address built at the end dereferences. The path "org/My%20Project/_git/app" gives owner
// "org", project "My Project" and name "app".
void classify_azure(RemoteRepo& repo, const std::string& host, const std::vector<std::string>& encoded, bool http) {
    // A project name copied from the browser's address bar arrives percent-encoded ("My%20Project").
    std::vector<std::string> segments;
    for (const auto& segment : encoded) segments.push_back(percent_decoded(segment));
    repo.provider = RepoProvider::azure_devops;
    const bool old_domain = host_is_or_below(host, kAzureDevOpsOldDomain);
    std::optional<std::size_t> git_at;
    for (std::size_t i = 0; i < segments.size() && !git_at; ++i) {
        if (segments[i] == "_git") git_at = i;
    }
    // A path that ends at "_git" names no repository, and the project's name is taken for it.
    auto name_after = [&](std::size_t i, const std::string& project) {
        return i + 1 < segments.size() ? without_git_suffix(segments[i + 1]) : project;
    };
    // On the old domain the organisation is the first label of the host, so everything before
    // "_git" is the project; on the current host the first segment is the organisation and the
    // project starts at the second.
    if (old_domain && git_at && *git_at > 0) {
        repo.owner = host.substr(0, host.find('.'));
        repo.project = join_segments(segments, 0, *git_at);
        repo.name = name_after(*git_at, *repo.project);
    } else if (git_at && *git_at >= 2) {
        repo.owner = segments[0];
        repo.project = join_segments(segments, 1, *git_at);
        repo.name = name_after(*git_at, *repo.project);
    } else if (!git_at && !segments.empty() && segments[0] == "v3" && segments.size() >= 4) {
        repo.owner = segments[1];
        repo.project = segments[2];
        repo.name = without_git_suffix(segments[3]);
    } else {
        // Only an organisation, or an organisation and a project: "org/app" gives project and name
        // "app", while "org" alone leaves both empty.
        repo.owner = segments.empty() ? std::string() : segments[0];
        if (segments.size() >= 2) {
            repo.project = segments[1];
            repo.name = without_git_suffix(segments[1]);
        } else {
            repo.project = std::string();
            repo.name.clear();
        }
    }
    // Web addresses are rebuilt on the current host, so old-domain and browser addresses end in
    // one form. SSH addresses keep the text they came with.
    if (http) {
        // Formatted at once: g++ 12 at -O3 warns falsely of the copies in a chain of string sums.
        repo.url = fmt::format("https://{}/{}/{}/_git/{}", kAzureDevOpsHost, repo.owner,
                               blanks_as_percent_20(*repo.project), blanks_as_percent_20(repo.name));
    }
}

} // namespace

std::string_view json_name(RepoProvider provider) { return kProviders[static_cast<std::size_t>(provider)].json; }

std::string_view display_name(RepoProvider provider) { return kProviders[static_cast<std::size_t>(provider)].display; }

// Exact match, capitals included; an unknown name gives none and not the plain git provider.
std::optional<RepoProvider> provider_from_json_name(std::string_view name) {
    for (std::size_t i = 0; i < kProviders.size(); ++i) {
        if (kProviders[i].json == name) return static_cast<RepoProvider>(i);
    }
    return std::nullopt;
}

// The character before the domain must be a dot: for "example.com", "a.example.com" matches and
// "notexample.com" does not.
bool host_is_or_below(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// Picks the provider by host and reads owner, name and branch from the path. `display` becomes the
// repository's address unless a known provider's web address is rebuilt from those parts, which
// drops browser extras such as "/tree/main". A branch written in the path replaces the one passed
// in.
RemoteRepo classify_repository_host(std::string_view host_text, std::string_view path,
                                    std::optional<std::string> branch, std::string display) {
    const std::string host = base::ascii_lower(host_text);
    const auto segments = path_segments(path);
    RemoteRepo repo;
    repo.name = segments.empty() ? std::string() : without_git_suffix(segments.back());
    repo.branch = std::move(branch);
    repo.url = display;
    // Holds for https as well. SSH and git addresses are not rebuilt, because their user and port
    // would be lost.
    const bool http = display.starts_with("http");
    // A port belongs to the host in an HTTP address; the provider tests look at the name alone.
    const std::string host_name = host.substr(0, host.find(':'));

    // With fewer than two segments there is no owner and name to read, and the address falls
    // through to the plain result at the end.
    if (host_is_or_below(host_name, kGitHubHost) && segments.size() >= 2) {
        repo.provider = RepoProvider::github;
        repo.owner = segments[0];
        repo.name = without_git_suffix(segments[1]);
        // The rest of the path is the branch, as a branch may hold slashes: "a/b/tree/feature/x"
        // gives "feature/x".
        if (segments.size() >= 4 && segments[2] == "tree") repo.branch = join_segments(segments, 3, segments.size());
        if (http) repo.url = "https://" + std::string(kGitHubHost) + "/" + repo.owner + "/" + repo.name + ".git";
        return repo;
    }
    if (host_is_or_below(host_name, kAzureDevOpsHost) || host_is_or_below(host_name, kAzureDevOpsOldDomain)) {
        classify_azure(repo, host_name, segments, http);
        return repo;
    }
    if (host_is_or_below(host_name, kGitLabHost) && segments.size() >= 2) {
        repo.provider = RepoProvider::gitlab;
        // GitLab groups nest, so the project is the segment before "-", or the last one when there
        // is no "-". For "group/sub/app/-/tree/main", j is 3: owner "group/sub", name "app",
        // branch "main".
        std::size_t j = segments.size();
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (segments[i] == "-") {
                j = i;
                break;
            }
        }
        // A path starting with "-" names no project: it stays a plain address.
        if (j == 0) {
            repo.provider = RepoProvider::git;
            return repo;
        }
        repo.owner = join_segments(segments, 0, j - 1);
        repo.name = without_git_suffix(segments[j - 1]);
        if (j + 2 < segments.size() && segments[j + 1] == "tree")
            repo.branch = join_segments(segments, j + 2, segments.size());
        if (http) repo.url = "https://" + std::string(kGitLabHost) + "/" + repo.owner + "/" + repo.name + ".git";
        return repo;
    }
    if (host_is_or_below(host_name, kBitbucketHost) && segments.size() >= 2) {
        repo.provider = RepoProvider::bitbucket;
        repo.owner = segments[0];
        repo.name = without_git_suffix(segments[1]);
        // Here only one segment is the branch; what follows it is left out.
        if (segments.size() >= 4 && segments[2] == "src") repo.branch = segments[3];
        if (http) repo.url = "https://" + std::string(kBitbucketHost) + "/" + repo.owner + "/" + repo.name + ".git";
        return repo;
    }
    // An unknown host keeps the address as given, the last path segment as name, no owner and the
    // provider RemoteRepo starts with.
    return repo;
}

// Accepts the SCP-like form, ssh and git addresses, and web addresses with or without a scheme;
// without one, https is assumed. Empty text, a scheme outside the four and an SSH form without a
// path are input errors. A credential in a web address is moved to its own field and not left in
// the address.
model::CoreResult<RemoteRepo> resolve_remote_repository(std::string_view typed) {
    std::string_view text = base::trim_white_space(typed);
    // Blanks between trailing slashes go too, so a text of slashes and blanks is empty.
    while (text.ends_with('/')) {
        while (text.ends_with('/')) text.remove_suffix(1);
        text = base::trim_white_space(text);
    }
    if (text.empty()) return std::unexpected(model::CoreError::input("enter a repository URL"));
    const std::string trimmed(text);
    auto not_an_address = [&] {
        return std::unexpected(model::CoreError::input("'" + trimmed + "' is not a repository URL"));
    };

    // A scheme is read whatever its case, as a browser reads one, and handed on in lower case,
    // the one case git reads: "HTTP://h/x" is http://h/x, never https://HTTP://h/x. A scheme git is
    // not asked to fetch with here is refused by its name.
    std::string lowered_scheme_text;
    if (const auto scheme = connectors::written_scheme(text)) {
        const std::string lower = base::ascii_lower(*scheme);
        if (lower != "http" && lower != "https" && lower != "ssh" && lower != "git")
            return std::unexpected(model::CoreError::input(
                "'" + trimmed + "' names the scheme '" + std::string(*scheme) +
                "': repositories are read over https, http, ssh or git"));
        // `text` is a view and is pointed at this string next, so the string is declared outside
        // the block to live as long as the view.
        lowered_scheme_text = lower + std::string(text.substr(scheme->size()));
        text = lowered_scheme_text;
    }
    const std::string written(text);

    if (text.starts_with("git@")) {
        const std::string_view rest = text.substr(4);
        const auto colon = rest.find(':');
        if (colon == std::string_view::npos) return not_an_address();
        // "git@h:a/b" splits into host "h" and path "a/b"; the whole text stays the address.
        return classify_repository_host(rest.substr(0, colon), rest.substr(colon + 1), std::nullopt, written);
    }
    // git:// is read like ssh:// (the git daemon protocol, served on this computer in tests).
    if (text.starts_with("ssh://") || text.starts_with("git://")) {
        std::string_view rest = text.substr(6);
        if (const auto at = rest.find('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) return not_an_address();
        std::string_view host = rest.substr(0, slash);
        // The port is cut only for the provider tests; `written` still carries it, and the user
        // name, to git.
        host = host.substr(0, host.find(':'));
        return classify_repository_host(host, rest.substr(slash + 1), std::nullopt, written);
    }

    const std::string address = text.starts_with("http://") || text.starts_with("https://") ? written : "https://" + written;
    const auto scheme_end = address.find("://");
    const std::string scheme = address.substr(0, scheme_end);
    const std::string rest = address.substr(scheme_end + 3);
    const auto slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    // An address with only a host has an empty path. It is still classified and gives an empty
    // name.
    std::string path = slash == std::string::npos ? std::string() : rest.substr(slash + 1);

    std::optional<std::string> credential;
    std::string host = authority;
    bool user_has_colon = false;
    // The last "@" ends the user part, so a password may hold one: "u:p@s@h" gives host "h" and
    // credential "p@s".
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        const std::string user = authority.substr(0, at);
        host = authority.substr(at + 1);
        if (const auto colon = user.find(':'); colon != std::string::npos) {
            credential = user.substr(colon + 1);
            user_has_colon = true;
        } else if (!user.empty()) {
            credential = user;
        }
    }
    std::optional<std::string> branch;
    if (const auto question = path.find('?'); question != std::string::npos) {
        const std::string query = path.substr(question + 1);
        // The query is copied before the path is cut, so the path handed on has no query.
        path.resize(question);
        std::size_t at = 0;
        while (at <= query.size()) {
            const auto amp = query.find('&', at);
            const std::string piece = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
            if (piece.starts_with("version=GB")) {
                // "version=GB" is ten characters and the branch follows it:
                // "version=GBfeature%2Fx" gives "feature/x". The first such piece wins.
                branch = base::replaced_all(piece.substr(10), "%2F", "/");
                break;
            }
            if (amp == std::string::npos) break;
            at = amp + 1;
        }
    }
    // The address is put together from the host after "@", so the user part does not reach it.
    // Classifying comes before the credential is stored, because the provider decides below
    // whether a user part counts as one.
    auto repo = classify_repository_host(host, path, std::move(branch), scheme + "://" + host + "/" + path);
    // Azure DevOps' own clone addresses carry the organisation as a user name ("https://org@…"):
    // there a user part without ":" is no token.
    if (repo.provider == RepoProvider::azure_devops && !user_has_colon) credential.reset();
    repo.credential = std::move(credential);
    return repo;
}

// A token from the Azure CLI goes to Azure DevOps as a bearer token; every other pairing uses
// basic authentication with the token as password and the user name chosen for the provider.
std::string git_auth_header(RepoProvider provider, const Auth& auth, std::string_view token) {
    if (provider == RepoProvider::azure_devops && auth.method() == AuthMethod::azure_cli)
        return "Authorization: Bearer " + std::string(token);
    std::string_view user;
    switch (provider) {
    case RepoProvider::github: user = "x-access-token"; break;
    case RepoProvider::azure_devops: user = ""; break;
    case RepoProvider::gitlab: user = "oauth2"; break;
    case RepoProvider::bitbucket: user = "x-token-auth"; break;
    case RepoProvider::git: user = "git"; break;
    }
    return connectors::basic_auth_header(user, token);
}

namespace {

// The port an address names when it is not its scheme's own: "" for https://h:443 and ssh://h.
std::string own_port(const CloneOrigin& origin) {
    std::string_view authority = origin.origin;
    if (const auto scheme_end = authority.find("://"); scheme_end != std::string_view::npos)
        authority.remove_prefix(scheme_end + 3);
    while (authority.ends_with('/')) authority.remove_suffix(1);
    const auto colon = authority.rfind(':');
    // A "]" after the last colon means that colon lies inside an IPv6 address such as "[::1]" and
    // starts no port.
    if (colon == std::string_view::npos || authority.substr(colon).find(']') != std::string_view::npos) return {};
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return {};
    static constexpr std::pair<std::string_view, std::string_view> kDefaults[] = {
        {"http", "80"}, {"https", "443"}, {"ssh", "22"}, {"git", "9418"}};
    std::string_view digits = port;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    for (const auto& [scheme, standard] : kDefaults)
        if (origin.scheme == scheme && digits == standard) return {};
    return std::string(digits);
}

} // namespace

std::string repository_location(const RemoteRepo& repo) {
    std::string_view path = repo.url;
    std::string host;
    // When no origin can be read the host stays empty and the result starts with "/".
    if (const auto origin = clone_origin(repo.url)) {
        host = origin->host;
        if (const std::string port = own_port(*origin); !port.empty()) host += ":" + port;
    }
    if (const auto scheme_end = path.find("://"); scheme_end != std::string_view::npos) {
        path.remove_prefix(scheme_end + 3);
        const auto slash = path.find('/');
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    } else if (const auto colon = path.find(':'); colon != std::string_view::npos) {
        path.remove_prefix(colon + 1);
    }
    // One repository however its path is spelt: "." and ".." resolved as git's HTTP client
    // resolves them, empty segments and a trailing ".git" or "/" dropped.
    std::vector<std::string> kept;
    for (std::string& segment : path_segments(path)) {
        if (segment == ".") continue;
        if (segment == "..") {
            // A ".." at the top has nothing to remove and is dropped: "../a" gives "a".
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(std::move(segment));
    }
    // Runs again when a last segment was nothing but ".git": "a/b/.git" loses that segment and
    // ends as "a/b".
    while (!kept.empty()) {
        kept.back() = without_git_suffix(kept.back());
        if (!kept.back().empty()) break;
        kept.pop_back();
    }
    return host + "/" + join_segments(kept, 0, kept.size());
}

std::string repo_cache_folder_name(const RemoteRepo& repo, const std::optional<std::string>& branch) {
    // The readable part alone is no key: a plain git host has no owner, and a branch's "/" and
    // "_" read alike once made safe. The hash of the repository's location (host, port and the
    // path resolved, as its ids are keyed) and the branch keeps every repository and branch in a
    // folder of its own, and one repository in one folder however its address is spelt.
    std::string owner = repo.owner;
    if (owner.empty()) {
        // Plain hosts have no owner, so the host stands in for it in the readable part.
        if (const auto origin = clone_origin(repo.url)) owner = origin->host;
    }
    std::string name = std::string(display_name(repo.provider)) + "-" + owner + "-" + repo.name;
    if (branch) name += "-" + *branch;
    std::uint64_t hash = 0xcbf29ce484222325ULL; // FNV-1a, 64 bits
    // The line break keeps location and branch apart, so that moving characters from one to the
    // other gives a different key.
    const std::string keyed = repository_location(repo) + '\n' + branch.value_or(std::string());
    for (const char c : keyed) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would give another hash for the same text.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    static constexpr std::string_view kDigits = "0123456789abcdef";
    name += '-';
    // Sixteen hex digits, highest four bits first, with leading zeros kept so that the length is
    // fixed.
    for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
    return base::ascii_lower(safe_folder_chars(name));
}

// Refused access becomes a sign-in error, which callers can tell from other failures. The
// remaining statuses put the number in the text: 500 without a message from service "X" reads "X
// 500: request failed".
model::CoreError listing_http_error(std::string_view service, std::uint16_t status,
                                    const std::optional<std::string>& message) {
    const std::string text = message.value_or("request failed");
    if (status == 401 || status == 403)
        return model::CoreError::sign_in(std::string(service) + " refused access (" + text + ")");
    if (status == 404)
        return model::CoreError::api(std::string(service) + " could not find that account (" + text + ")");
    return model::CoreError::api(std::string(service) + " " + std::to_string(status) + ": " + text);
}

// Follows git's rules for reference names and also refuses a leading "-", which git's command line
// could read as an option. An empty name is refused, so a caller with no branch must not ask.
bool is_safe_branch_name(std::string_view branch) {
    if (branch.empty() || branch.front() == '-' || branch == "@") return false;
    if (branch.ends_with('/') || branch.ends_with('.') || branch.ends_with(".lock")) return false;
    if (branch.find("..") != branch.npos || branch.find("@{") != branch.npos || branch.find("//") != branch.npos)
        return false;
    if (branch.front() == '/' || branch.front() == '.' || branch.find("/.") != branch.npos) return false;
    for (const char c : branch) {
        // Unsigned, so that the bytes of non-ASCII UTF-8 text lie above 0x7F and pass; as negative
        // values they would fall under the control-character test.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte == 0x7F) return false;
        if (c == '~' || c == '^' || c == ':' || c == '?' || c == '*' || c == '[' || c == '\\') return false;
    }
    return true;
}

std::optional<CloneOrigin> clone_origin(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) {
        // git@host:path, the SCP-like form.
        const auto at = url.find('@');
        const auto colon = url.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        // An "@" counts as the end of a user name only before the colon; in "h:a@b" it belongs to
        // the path and the host is "h".
        const std::size_t start = at != std::string_view::npos && at < colon ? at + 1 : 0;
        const std::string_view host = url.substr(start, colon - start);
        // "transport::address" runs a remote helper ("ext::" runs a command): no host of that form.
        const bool plain_host =
            !host.empty() &&
            host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
                std::string_view::npos;
        // A host starting with "-" is turned down too, as it could be read as an option.
        if (!plain_host || url.substr(colon + 1).starts_with(':') || host.starts_with('-')) return std::nullopt;
        return CloneOrigin{"ssh", base::ascii_lower(host), ""};
    }
    const std::string scheme = base::ascii_lower(url.substr(0, scheme_end));
    std::string_view rest = url.substr(scheme_end + 3);
    std::string_view authority = rest.substr(0, rest.find('/'));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A bracketed IPv6 address holds colons of its own, so an authority with "]" is not cut at the
    // last one.
    if (const auto colon = host.rfind(':'); colon != std::string_view::npos && host.find(']') == std::string_view::npos)
        host = host.substr(0, colon);
    return CloneOrigin{scheme, base::ascii_lower(host), scheme + "://" + std::string(authority) + "/"};
}

} // namespace quav::core::repo
