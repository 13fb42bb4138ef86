/*
 * Runs git_token_from_cli against typed tokens and against shell scripts that stand in for `gh`
 * and `az`. The fixture puts a directory named after the process id first on PATH, `tool` writes
 * scripts into it, and TearDown restores PATH and removes the directory. The test goes from tokens
 * found to sign-in failures and rewrites a script whenever the next call needs another behaviour.
 */
#include "app/connectors/repo/cli_token.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

namespace quav::app::connectors::repo {
namespace {

namespace fs = std::filesystem;
using core::repo::Auth;
using core::repo::AuthMethod;

// Fake `gh` and `az` first on PATH: each prints its arguments' verdict or fails as told.
class CliToken : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = fs::temp_directory_path() / fmt::format("quav-cli-{}", ::getpid());
        fs::create_directories(bin_);
        // Copied before the setenv below, which may invalidate the text getenv points to.
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        fs::remove_all(bin_);
    }
    void tool(const std::string& name, const std::string& body) {
        // The unnamed stream closes at the end of this statement, so the script is complete before
        // it is made executable.
        std::ofstream(bin_ / name) << "#!/bin/sh\n" << body;
        fs::permissions(bin_ / name, fs::perms::owner_all);
    }
    fs::path bin_;
    std::string old_path_;
};

TEST_F(CliToken, TypedAndCommandLineTokens) {
    EXPECT_EQ(git_token_from_cli(Auth::of(AuthMethod::git, "")).value(), std::nullopt);
    EXPECT_EQ(git_token_from_cli(Auth::of(AuthMethod::token, "  ")).value(), std::nullopt);
    EXPECT_EQ(git_token_from_cli(Auth::of(AuthMethod::token, " t1 ")).value(), "t1");

    // Arguments other than `auth token` end in exit 9; the blanks printed around the token must be
    // trimmed.
    tool("gh", "[ \"$1 $2\" = 'auth token' ] && echo '  gho_x  ' && exit 0\nexit 9\n");
    EXPECT_EQ(git_token_from_cli(Auth::of(AuthMethod::github_cli, "")).value(), "gho_x");
    // Arguments four and eight are compared by position, so reordering the call to `az` fails
    // here.
    tool("az",
         "[ \"$4\" = 499b84ac-1321-427f-aa17-267ca6975798 ] && [ \"$8\" = tsv ] && echo ey.z && exit 0\nexit 9\n");
    EXPECT_EQ(git_token_from_cli(Auth::of(AuthMethod::azure_cli, "")).value(), "ey.z");

    tool("gh", "echo 'not logged in' >&2\nexit 1\n");
    EXPECT_EQ(core::model::fmt_core_error(git_token_from_cli(Auth::of(AuthMethod::github_cli, "")).error()),
              "sign-in failed: GitHub CLI: not logged in. Run `gh auth login` first.");
    // With nothing on the error stream, the exit code becomes the reason.
    tool("az", "exit 2\n");
    EXPECT_EQ(core::model::fmt_core_error(git_token_from_cli(Auth::of(AuthMethod::azure_cli, "")).error()),
              "sign-in failed: Azure CLI: az exited with exit code: 2. Run `az login` first.");
    // A tool that prints nothing: the runner's text inside the tool's sentence.
    tool("gh", "printf ' \\n'\n");
    EXPECT_EQ(core::model::fmt_core_error(git_token_from_cli(Auth::of(AuthMethod::github_cli, "")).error()),
              "sign-in failed: GitHub CLI: gh returned nothing. Run `gh auth login` first.");
}

} // namespace
} // namespace quav::app::connectors::repo
