#include "core/repo/remote_repository.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

namespace quav::core::repo {
namespace {

struct AddressCase {
    const char* typed;
    RepoProvider provider;
    const char* owner;
    std::optional<std::string> project;
    const char* name;
    std::optional<std::string> branch;
    const char* url;
    std::optional<std::string> credential = std::nullopt;
};

TEST(RemoteRepository, ResolvesEveryAddressForm) {
    const std::vector<AddressCase> cases = {
        {"  https://github.com/acme/orders/  ", RepoProvider::github, "acme", std::nullopt, "orders", std::nullopt,
         "https://github.com/acme/orders.git"},
        {"github.com/acme/orders", RepoProvider::github, "acme", std::nullopt, "orders", std::nullopt,
         "https://github.com/acme/orders.git"},
        {"https://github.com/acme/orders/tree/release/2.1", RepoProvider::github, "acme", std::nullopt, "orders",
         "release/2.1", "https://github.com/acme/orders.git"},
        {"https://tok@github.com/acme/orders.git.git", RepoProvider::github, "acme", std::nullopt, "orders",
         std::nullopt, "https://github.com/acme/orders.git", "tok"},
        {"https://user:pat@github.com/acme/orders", RepoProvider::github, "acme", std::nullopt, "orders", std::nullopt,
         "https://github.com/acme/orders.git", "pat"},
        {"https://github.com/solo", RepoProvider::git, "", std::nullopt, "solo", std::nullopt,
         "https://github.com/solo"},
        // A host that merely ends in a provider's name is no provider host.
        {"https://notgithub.com/acme/orders", RepoProvider::git, "", std::nullopt, "orders", std::nullopt,
         "https://notgithub.com/acme/orders"},
        {"https://dev.azure.com/org/My Project/_git/repo?path=/&version=GBfeature%2Fx", RepoProvider::azure_devops,
         "org", "My Project", "repo", "feature/x", "https://dev.azure.com/org/My%20Project/_git/repo"},
        // Copied from the browser: the project's blank arrives as "%20".
        {"https://dev.azure.com/org/My%20Project/_git/repo", RepoProvider::azure_devops, "org", "My Project", "repo",
         std::nullopt, "https://dev.azure.com/org/My%20Project/_git/repo"},
        {"https://dev.azure.com/org/project", RepoProvider::azure_devops, "org", "project", "project", std::nullopt,
         "https://dev.azure.com/org/project/_git/project"},
        // Azure DevOps' own clone address names the organisation as user: no token.
        {"https://org@dev.azure.com/org/proj/_git/repo", RepoProvider::azure_devops, "org", "proj", "repo",
         std::nullopt, "https://dev.azure.com/org/proj/_git/repo"},
        {"https://org:pat@dev.azure.com/org/proj/_git/repo", RepoProvider::azure_devops, "org", "proj", "repo",
         std::nullopt, "https://dev.azure.com/org/proj/_git/repo", "pat"},
        {"https://contoso.visualstudio.com/Big Proj/_git/api", RepoProvider::azure_devops, "contoso", "Big Proj", "api",
         std::nullopt, "https://dev.azure.com/contoso/Big%20Proj/_git/api"},
        {"git@ssh.dev.azure.com:v3/org/project/repo", RepoProvider::azure_devops, "org", "project", "repo",
         std::nullopt, "git@ssh.dev.azure.com:v3/org/project/repo"},
        {"https://gitlab.com/group/sub/proj/-/tree/main", RepoProvider::gitlab, "group/sub", std::nullopt, "proj",
         "main", "https://gitlab.com/group/sub/proj.git"},
        {"https://gitlab.com/-/x", RepoProvider::git, "", std::nullopt, "x", std::nullopt, "https://gitlab.com/-/x"},
        {"https://bitbucket.org/ws/repo/src/main/docs", RepoProvider::bitbucket, "ws", std::nullopt, "repo", "main",
         "https://bitbucket.org/ws/repo.git"},
        {"https://git.corp.net/team/tool.git?x=1", RepoProvider::git, "", std::nullopt, "tool", std::nullopt,
         "https://git.corp.net/team/tool.git"},
        {"ssh://git@git.corp.net:2222/team/tool.git", RepoProvider::git, "", std::nullopt, "tool", std::nullopt,
         "ssh://git@git.corp.net:2222/team/tool.git"},
        {"git@github.com:acme/orders.git", RepoProvider::github, "acme", std::nullopt, "orders", std::nullopt,
         "git@github.com:acme/orders.git"},
        {"git://127.0.0.1:9418/shop.git", RepoProvider::git, "", std::nullopt, "shop", std::nullopt,
         "git://127.0.0.1:9418/shop.git"},
        {"http://127.0.0.1:8080/shop.git", RepoProvider::git, "", std::nullopt, "shop", std::nullopt,
         "http://127.0.0.1:8080/shop.git"},
        // A scheme in any case is that scheme, handed to git in lower case.
        {"HTTP://127.0.0.1:8080/shop.git", RepoProvider::git, "", std::nullopt, "shop", std::nullopt,
         "http://127.0.0.1:8080/shop.git"},
        {"HTTPS://GitHub.com/acme/orders", RepoProvider::github, "acme", std::nullopt, "orders", std::nullopt,
         "https://github.com/acme/orders.git"},
        {"Https://tok@git.corp.net/team/tool.git", RepoProvider::git, "", std::nullopt, "tool", std::nullopt,
         "https://git.corp.net/team/tool.git", "tok"},
        {"SSH://git@git.corp.net:2222/team/tool.git", RepoProvider::git, "", std::nullopt, "tool", std::nullopt,
         "ssh://git@git.corp.net:2222/team/tool.git"},
        {"Git://127.0.0.1:9418/shop.git", RepoProvider::git, "", std::nullopt, "shop", std::nullopt,
         "git://127.0.0.1:9418/shop.git"},
        // "://" after a path is no scheme.
        {"git.corp.net/team/tool?from=http://x", RepoProvider::git, "", std::nullopt, "tool", std::nullopt,
         "https://git.corp.net/team/tool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto repo = resolve_remote_repository(c.typed);
        ASSERT_TRUE(repo.has_value()) << repo.error().detail;
        EXPECT_EQ(repo->provider, c.provider);
        EXPECT_EQ(repo->owner, c.owner);
        EXPECT_EQ(repo->project, c.project);
        EXPECT_EQ(repo->name, c.name);
        EXPECT_EQ(repo->branch, c.branch);
        EXPECT_EQ(repo->url, c.url);
        EXPECT_EQ(repo->credential, c.credential);
    }
}

TEST(RemoteRepository, RefusesEmptyAndSeparatorlessAddresses) {
    const struct Case {
        const char* typed;
        const char* message;
    } cases[] = {
        {" // / ", "enter a repository URL"},
        {"git@example", "'git@example' is not a repository URL"},
        {"ssh://host", "'ssh://host' is not a repository URL"},
        // A scheme git is not asked to fetch with is named, rather than read as a host of https.
        {"ftp://h.example/x.git",
         "'ftp://h.example/x.git' names the scheme 'ftp': repositories are read over https, http, ssh or git"},
        {"FILE:///srv/x.git",
         "'FILE:///srv/x.git' names the scheme 'FILE': repositories are read over https, http, ssh or git"},
        {"svn+ssh://h.example/x",
         "'svn+ssh://h.example/x' names the scheme 'svn+ssh': repositories are read over https, http, ssh or git"},
    };
    for (const Case& c : cases) {
        const auto refused = resolve_remote_repository(c.typed);
        ASSERT_FALSE(refused.has_value()) << c.typed;
        EXPECT_EQ(refused.error().detail, c.message) << c.typed;
    }
}

TEST(RemoteRepository, HeadersCacheNamesAndListingErrors) {
    const struct HeaderCase {
        RepoProvider provider;
        AuthMethod method;
        const char* saved; // what the sign-in keeps
        const char* token;
        const char* header;
    } headers[] = {
        {RepoProvider::azure_devops, AuthMethod::azure_cli, "", "ey", "Authorization: Bearer ey"},
        {RepoProvider::git, AuthMethod::token, "T", "TOKEN", "Authorization: Basic Z2l0OlRPS0VO"},
        {RepoProvider::azure_devops, AuthMethod::token, "", "p", "Authorization: Basic OnA="},
        {RepoProvider::github, AuthMethod::github_cli, "", "t", "Authorization: Basic eC1hY2Nlc3MtdG9rZW46dA=="},
    };
    for (const HeaderCase& c : headers)
        EXPECT_EQ(git_auth_header(c.provider, Auth::of(c.method, c.saved), c.token), c.header) << c.header;

    RemoteRepo repo{
        .provider = RepoProvider::github, .url = "https://github.com/Acme/orders.git", .owner = "Acme", .name = "orders"};
    const std::string feature = repo_cache_folder_name(repo, "feature/x");
    EXPECT_TRUE(feature.starts_with("github-acme-orders-feature_x-")) << feature;
    EXPECT_EQ(feature.size(), std::string("github-acme-orders-feature_x-").size() + 16);
    EXPECT_EQ(repo_cache_folder_name(repo, "feature/x"), feature);
    // Branches that read alike once made safe, and repositories of one name on plain git hosts,
    // each get a folder of their own; a plain host's folder names the host.
    EXPECT_NE(repo_cache_folder_name(repo, "feature_x"), feature);
    const auto first = resolve_remote_repository("https://a.example/x/api.git");
    const auto second = resolve_remote_repository("https://b.example/y/api.git");
    const auto third = resolve_remote_repository("https://a.example/y/api.git");
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(repo_cache_folder_name(*first, std::nullopt).starts_with("git-a.example-api-"));
    EXPECT_NE(repo_cache_folder_name(*first, std::nullopt), repo_cache_folder_name(*second, std::nullopt));
    EXPECT_NE(repo_cache_folder_name(*first, std::nullopt), repo_cache_folder_name(*third, std::nullopt));
    EXPECT_EQ(repository_location(*first), "a.example/x/api");
    EXPECT_EQ(repository_location(*resolve_remote_repository("git@Host.example:team/tool.git")), "host.example/team/tool");
    repo.provider = RepoProvider::azure_devops;
    EXPECT_TRUE(repo_cache_folder_name(repo, std::nullopt).starts_with("azure_devops-"));

    const struct ListingCase {
        const char* service;
        std::uint16_t status;
        std::optional<std::string> body;
        const char* message;
    } listings[] = {
        {"GitHub", 401, std::nullopt, "sign-in failed: GitHub refused access (request failed)"},
        {"Azure DevOps", 404, "gone", "Azure DevOps could not find that account (gone)"},
        {"GitHub", 500, "boom", "GitHub 500: boom"},
    };
    for (const ListingCase& c : listings)
        EXPECT_EQ(model::fmt_core_error(listing_http_error(c.service, c.status, c.body)), c.message) << c.message;
}

TEST(RemoteRepository, BranchNamesThatGitCouldReadAsOptionsAreRefused) {
    for (const char* good : {"main", "release/2.1", "feature-x", "v1.0", "a@b"})
        EXPECT_TRUE(is_safe_branch_name(good)) << good;
    for (const char* bad : {"--upload-pack=touch X",
                            "-b",
                            "",
                            "a..b",
                            "a b",
                            "a:b",
                            "x.lock",
                            "x/",
                            "/x",
                            ".x",
                            "a/.b",
                            "@",
                            "a@{1}",
                            "a\\b",
                            "a~1",
                            "a^",
                            "a?",
                            "a*",
                            "a[",
                            "a//b",
                            "a\x01"})
        EXPECT_FALSE(is_safe_branch_name(bad)) << bad;
}

TEST(RemoteRepository, CloneOriginsAndHostSuffixes) {
    const auto https = clone_origin("https://u@GitHub.com:443/acme/x.git");
    ASSERT_TRUE(https);
    EXPECT_EQ(https->host, "github.com");
    EXPECT_EQ(https->origin, "https://GitHub.com:443/");
    EXPECT_EQ(clone_origin("git@github.com:a/b")->scheme, "ssh");
    for (const auto& [host, below] : {std::pair{"github.com", true}, {"x.github.com", true}, {"notgithub.com", false}})
        EXPECT_EQ(host_is_or_below(host, "github.com"), below) << host;
}

// A repository's location keys its ids and its copy: two repositories on one host and path that
// differ by port are two, and one repository however its address spells its port or path is one.
TEST(RemoteRepository, TheLocationKeepsThePortAndResolvesThePath) {
    const struct Case {
        const char* url;
        const char* location;
    } cases[] = {
        {"http://127.0.0.1:47334/cgi-bin/git/x.git", "127.0.0.1:47334/cgi-bin/git/x"},
        {"http://127.0.0.1:47333/cgi-bin/git/x.git", "127.0.0.1:47333/cgi-bin/git/x"},
        {"http://127.0.0.1:47334/cgi-bin/git/sub/../x.git", "127.0.0.1:47334/cgi-bin/git/x"},
        {"http://127.0.0.1:47334/cgi-bin/./git//x.git/", "127.0.0.1:47334/cgi-bin/git/x"},
        {"http://127.0.0.1:047334/cgi-bin/git/x", "127.0.0.1:47334/cgi-bin/git/x"},
        {"https://A.example:443/x/api.git", "a.example/x/api"},
        {"http://a.example:80/x/api", "a.example/x/api"},
        {"https://a.example:80/x/api", "a.example:80/x/api"},
        {"https://a.example/x/../../api.git", "a.example/api"},
        {"ssh://git@host.example:2222/team/tool.git", "host.example:2222/team/tool"},
        {"ssh://git@host.example:22/team/tool.git", "host.example/team/tool"},
        {"git@Host.example:team/tool.git", "host.example/team/tool"},
    };
    for (const Case& c : cases) {
        const auto repo = resolve_remote_repository(c.url);
        ASSERT_TRUE(repo.has_value()) << c.url;
        EXPECT_EQ(repository_location(*repo), c.location) << c.url;
        for (const Case& other : cases) {
            const auto second = resolve_remote_repository(other.url);
            ASSERT_TRUE(second.has_value()) << other.url;
            const bool same = std::string_view(c.location) == other.location && repo->provider == second->provider;
            EXPECT_EQ(repo_cache_folder_name(*repo, std::nullopt) == repo_cache_folder_name(*second, std::nullopt), same)
                << c.url << " and " << other.url;
        }
    }
}

} // namespace
} // namespace quav::core::repo
