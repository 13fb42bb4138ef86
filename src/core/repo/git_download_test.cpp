/*
 * Pins the download helpers' decisions (which line of git's error output is shown, which addresses
 * may be cloned) and two behaviours at run time: the lock on one folder and the message when git
 * cannot be started. No test clones a repository, so neither a server nor a network is needed.
 */
#include "core/repo/git_download.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quav::core::repo {
namespace {

TEST(GitDownload, FailureReasonsPickTheLastFatalOrErrorLine) {
    struct Case {
        const char* error_output;
        std::string shown;
    };
    // With no "fatal" or "error" line the last line is shown, its blanks trimmed: "  odd happened
    // " becomes "git: odd happened". Empty output still gives the prefix alone.
    const std::vector<Case> cases = {
        {"Cloning into 'x'...\nfatal: Authentication failed for 'https://h/x.git/'\n",
         "sign-in failed: git could not sign in (fatal: Authentication failed for 'https://h/x.git/'). Choose a "
         "sign-in "
         "method or a token with read access to the code"},
        {"remote: Repository not found.\nfatal: repository 'https://h/x.git/' not found\n",
         "repository or branch not found (fatal: repository 'https://h/x.git/' not found)"},
        {"warning: something\n  odd happened  \n", "git: odd happened"},
        {"fatal: could not read Username for 'https://h': terminal prompts disabled\n",
         "sign-in failed: git could not sign in (fatal: could not read Username for 'https://h': terminal prompts "
         "disabled). Choose a sign-in method or a token with read access to the code"},
        {"", "git: "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model::fmt_core_error(git_failure(c.error_output)), c.shown) << c.error_output;
}

TEST(GitDownload, CloneAddressesGitMayReach) {
    for (const char* good : {"https://github.com/a/b.git", "git@github.com:a/b.git", "ssh://git@h:22/a/b",
                             "http://127.0.0.1:8080/a.git", "git://127.0.0.1:9418/a.git"})
        EXPECT_TRUE(check_clone_address(good).has_value()) << good;
    // The two plain-text addresses differ from accepted ones above only in the host, so the
    // loopback exception itself is tested.
    for (const char* bad : {"http://git.corp.net/a.git", "git://git.corp.net/a.git", "file:///etc",
                            "ext::sh -c touch% X", "-uhttps://h/a", "--upload-pack=touch X"})
        EXPECT_FALSE(check_clone_address(bad).has_value()) << bad;
    // git reads no scheme in capitals: the address is refused naming it before git runs.
    EXPECT_EQ(check_clone_address("HTTPS://github.com/a/b.git").error().detail,
              "'HTTPS://github.com/a/b.git' writes its scheme 'HTTPS' in capitals, which git does not read: write "
              "'https'");
}

TEST(GitDownload, OneRepositoryFolderIsWorkedOnByOneScanAtATime) {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            auto lock = lock_repository_folder("/tmp/cache/github-acme-api");
            // The count is raised while the lock is held: a second thread inside would read 2 and
            // leave `most` at 2. The sleep keeps each thread inside long enough for the others to
            // arrive.
            const int now = ++inside;
            most = std::max(most.load(), now);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --inside;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(most.load(), 1);
    // Another repository's folder does not wait.
    auto first = lock_repository_folder("/tmp/cache/a");
    // Both locks are held by this one thread, so two folders sharing a mutex would make it wait on
    // itself here.
    auto second = lock_repository_folder("/tmp/cache/b");
    EXPECT_TRUE(second.owns_lock());
}

TEST(GitDownload, AMissingGitGivesTheInstallMessage) {
    const char* path = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string old = path ? path : "";
    ::setenv("PATH", "/nonexistent", 1);
    const auto result = run_git({.arguments = {"--version"}, .remote_url = "https://h/a.git"}, {});
    ::setenv("PATH", old.c_str(), 1);
    // PATH is already restored here, since a failed ASSERT leaves the test at once and later tests
    // would inherit the broken one.
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().detail.starts_with("git is needed to download repositories and was not found ("))
        << result.error().detail;
}

} // namespace
} // namespace quav::core::repo
