/*
 * Starts a real PostgreSQL or MariaDB through DatabaseServer and checks what tests that use it
 * lean on: a script stops at its first error, a query answers in tab-separated lines, and the
 * server's folder goes when the server does. One test destroys the object itself; the other kills
 * a forked child that owns it and watches the folder from outside. Both run once per engine.
 */
#include "support/database_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using quav::checks::DatabaseServer;
using quav::checks::Engine;

class DatabaseServerTest : public ::testing::TestWithParam<Engine> {};

std::string engine_name(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::postgresql ? "postgresql" : "mariadb";
}

// Polls, because the folder is removed by another process at a moment this one cannot know; a
// minute without success counts as failure.
bool vanishes(const std::filesystem::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::filesystem::exists(folder)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST_P(DatabaseServerTest, RunsScriptsStopsAtTheFirstErrorAndCleansUp) {
    std::string why;
    auto server = DatabaseServer::start(GetParam(), &why);
    ASSERT_TRUE(server) << why;
    // A copy, as the check after reset() needs the path when the object is gone.
    const auto folder = server->folder();

    auto made = server->run_script("CREATE TABLE t (a INT, b VARCHAR(10));\nINSERT INTO t VALUES (1, 'x'), (2, 'y');\n");
    ASSERT_TRUE(made.ok) << made.output;
    EXPECT_EQ(server->query("SELECT a, b FROM t ORDER BY a;"), "1\tx\n2\ty\n");

    // The statement after the failing one must not run.
    auto failed = server->run_script("INSERT INTO t VALUES (3, 'z');\nINSERT INTO missing VALUES (1);\nINSERT INTO t VALUES (4, 'w');\n");
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.output.find("missing"), std::string::npos) << failed.output;
    // Rows 1 and 2 came from the first script and 3 from before the failure; a count of 4 would
    // mean the script ran on.
    EXPECT_EQ(server->query("SELECT count(*) FROM t;"), "3\n");
    EXPECT_THROW(server->query("SELECT nothing FROM t;"), std::runtime_error);

    server->fresh_database("quav");
    EXPECT_FALSE(server->run_script("SELECT a FROM t;").ok);

    server.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// A test that dies without its destructors must not leave a server running.
TEST_P(DatabaseServerTest, StopsWhenTheTestProcessDies) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        auto server = DatabaseServer::start(GetParam());
        // A server that did not start still sends a newline, so the parent reads an empty path and
        // says so.
        const auto path = (server ? server->folder().string() : std::string()) + "\n";
        (void)!::write(fds[1], path.data(), path.size());
        ::kill(::getpid(), SIGKILL);
    }
    ::close(fds[1]);
    std::string path;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') path += c;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(path.empty()) << "engine not installed";
    EXPECT_TRUE(vanishes(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseServerTest, ::testing::Values(Engine::postgresql, Engine::mariadb),
                         engine_name);

}  // namespace
