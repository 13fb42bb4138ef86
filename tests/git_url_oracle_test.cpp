// Repository addresses against npm's git-url-parse: where both define the provider, the owner
// (the organisation on Azure DevOps) and the name, they agree.
#include "base/child_process.hpp"
#include "core/repo/remote_repository.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

namespace repo = quav::core::repo;

// One node process gets the whole address list and answers with a JSON array, and the two sides
// are matched by position. Our resolver has to give a result for each address, even one the oracle
// leaves undefined.
TEST(RepositoryAddressesAgainstGitUrlParse, ProviderOwnerAndNameAgree) {
    const std::vector<std::string> addresses{
        "https://github.com/acme/orders",
        "https://github.com/acme/orders.git",
        "git@github.com:acme/orders.git",
        "ssh://git@github.com/acme/orders.git",
        "https://github.com/acme/orders/tree/release/2.1",
        "https://tok@github.com/acme/orders",
        "https://dev.azure.com/org/My%20Project/_git/repo",
        "https://dev.azure.com/org/project/_git/repo.git",
        "git@ssh.dev.azure.com:v3/org/project/repo",
        "https://gitlab.com/group/sub/proj",
        "https://gitlab.com/group/sub/proj/-/tree/main",
        "git@gitlab.com:group/proj.git",
        "https://bitbucket.org/ws/repo/src/main/docs",
        "git@bitbucket.org:ws/repo.git",
        "https://git.corp.net/team/tool.git",
        // A scheme in capitals is the same scheme.
        "HTTPS://github.com/acme/orders",
        "Https://gitlab.com/group/sub/proj",
        "HTTP://git.corp.net/team/tool.git",
        "SSH://git@bitbucket.org/ws/repo.git",
    };
    // The script's path comes first, and each address follows as an argument of its own, in list
    // order.
    std::vector<std::string> arguments{std::string(QUAV_SOURCE_DIR) + "/tests/support/git_url_oracle.mjs"};
    arguments.insert(arguments.end(), addresses.begin(), addresses.end());
    const auto run = quav::base::run_child_process({.program = "node", .arguments = arguments});
    ASSERT_TRUE(run) << "node is not installed";
    // This has to stop the test, since the parse below throws on output that is not JSON.
    ASSERT_EQ(run->exit_code, 0) << run->error_output;
    const auto oracle = nlohmann::json::parse(run->output);
    // Guards the indexing below: a shorter answer would be read past its end.
    ASSERT_EQ(oracle.size(), addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        SCOPED_TRACE(addresses[i]);
        const auto& theirs = oracle[i];
        const auto ours = repo::resolve_remote_repository(addresses[i]);
        ASSERT_TRUE(ours.has_value());
        // A null entry means the oracle defines nothing here, so there is nothing to compare.
        if (theirs.is_null()) continue;
        const std::string source = theirs["source"];
        if (source == "github.com") {
            EXPECT_EQ(ours->provider, repo::RepoProvider::github);
        }
        if (source == "gitlab.com") {
            EXPECT_EQ(ours->provider, repo::RepoProvider::gitlab);
        }
        if (source == "bitbucket.org") {
            EXPECT_EQ(ours->provider, repo::RepoProvider::bitbucket);
        }
        // Taken from our own answer, because it decides which of the oracle's fields are
        // comparable.
        const bool azure = ours->provider == repo::RepoProvider::azure_devops;
        // On Azure DevOps the oracle's `owner` is the project. For
        // `dev.azure.com/org/project/_git/repo.git`, our owner is held against `organization` and
        // our project against `owner`.
        const auto& their_owner = azure ? theirs["organization"] : theirs["owner"];
        // An address resolved as plain `git` has only its name compared.
        if (ours->provider != repo::RepoProvider::git && their_owner.is_string()) {
            EXPECT_EQ(ours->owner, their_owner);
        }
        if (azure && theirs["owner"].is_string()) {
            // An absent project becomes an empty text, so it shows up as a mismatch instead of an
            // exception.
            EXPECT_EQ(ours->project.value_or(""), theirs["owner"]);
        }
        if (theirs["name"].is_string()) {
            EXPECT_EQ(ours->name, theirs["name"]);
        }
    }
}

} // namespace
