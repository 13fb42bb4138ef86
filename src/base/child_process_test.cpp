/*
 * Runs real commands through `run_child_process` and checks what comes back: text from both pipes,
 * exit code, deadline, environment and the error of a failed start. Commands go through `sh -c`,
 * so `sh` and the tools it calls must be on PATH.
 */
#include "base/child_process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quav::base {
namespace {

TEST(ChildProcess, ReadsBothPipesAtOnceWhateverTheOrder) {
    // Far more than a pipe holds on each side, the error side first: a reader that drained one
    // pipe to its end before the other would wait for ever.
    const auto result = run_child_process(
        {.program = "sh",
         .arguments = {"-c",
                       "head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 300000 /dev/zero | tr '\\0' o; exit 3"}});
    ASSERT_TRUE(result.has_value());
    // An exit code other than 0 and -1 shows that it came from the child and not from a default.
    EXPECT_EQ(result->exit_code, 3);
    EXPECT_FALSE(result->timed_out);
    EXPECT_EQ(result->output, std::string(300000, 'o'));
    EXPECT_EQ(result->error_output, std::string(300000, 'e'));
}

TEST(ChildProcess, DeadlineEndsAHangingChildAndItsHelpers) {
    const auto started = std::chrono::steady_clock::now();
    const auto result = run_child_process(
        {.program = "sh", .arguments = {"-c", "sleep 30 & sleep 30"}, .deadline = std::chrono::milliseconds(300)});
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->timed_out);
    // The bound lies between the 300 ms deadline and the 30 s sleeps, so a run that waited for a
    // sleep fails.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(ChildProcess, EnvironmentArgumentsAndFolder) {
    ::setenv("QUAV_CHILD_DROPPED", "x", 1);
    // `sh -c` takes "name" as `$0` and the next argument as `$1`. That one arrives whole and
    // unexpanded, and the dropped variable prints nothing before the first bar.
    const auto result =
        run_child_process({.program = "sh",
                           .arguments = {"-c", "printf '%s|%s|%s|' \"$QUAV_CHILD_DROPPED\" \"$QUAV_SET\" \"$1\"; pwd",
                                         "name", "a b;$(touch x)"},
                           .working_folder = "/",
                           .remove_environment = {"QUAV_CHILD_DROPPED"},
                           .set_environment = {{"QUAV_SET", "y"}}});
    ::unsetenv("QUAV_CHILD_DROPPED");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->output, "|y|a b;$(touch x)|/\n");
}

TEST(ChildProcess, MissingProgramIsAnError) {
    const auto result = run_child_process({.program = "quav-no-such-program"});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), std::errc::no_such_file_or_directory);
}

} // namespace
} // namespace quav::base
