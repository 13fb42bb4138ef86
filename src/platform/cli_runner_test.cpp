/*
 * Runs real `sh` processes through the runner and compares the returned text or error word for
 * word. A table covers the outcomes of short runs; separate tests cover argument passing, large
 * traffic on all three streams at once, and the time limit. They need a POSIX shell with the usual
 * small tools on PATH.
 */
#include "platform/cli_runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quav::platform {
namespace {

// Each case runs `sh -c script tool ...`; the first argument after the script names the tool in
// the messages, as the runner names the program it started.
struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> input;
    // Holds either the output or the error, so one comparison checks both which kind came back and
    // its exact text.
    base::CoreResult<std::string> expected;
};

TEST(CliRunner, TurnsEveryOutcomeIntoOutputOrOneMessage) {
    // One MiB; the refused-input cases send it twice. That is far more than a pipe holds by
    // default, so the write cannot finish into the buffer before the script closes its standard
    // input with `exec 0<&-`.
    const std::string big(1 << 20, 'o');
    const Case cases[] = {
        {"token then a warning", {"sh", "-c", "printf 'tok\\n'; echo warn >&2"}, {}, "tok"},
        {"only blanks",
         {"sh", "-c", "printf ' \\n\\t'"},
         {},
         std::unexpected(base::CoreError::io("sh returned nothing"))},
        {"exit 1 silent",
         {"sh", "-c", "echo out; exit 1"},
         {},
         std::unexpected(base::CoreError::io("sh exited with exit code: 1"))},
        {"exit 1 with a message",
         {"sh", "-c", "echo out; echo ' Please run az login. ' >&2; exit 1"},
         {},
         std::unexpected(base::CoreError::io("Please run az login"))},
        {"signal", {"sh", "-c", "kill -9 $$"}, {}, std::unexpected(base::CoreError::io("sh exited with signal: 9"))},
        {"invalid UTF-8",
         {"sh", "-c", "printf 'a\\377b'"},
         {},
         "a\xEF\xBF\xBD"
         "b"},
        {"multi-line stays", {"sh", "-c", "printf '\\n a\\n b \\n'"}, {}, "a\n b"},
        {"no input reads the end", {"sh", "-c", "cat; echo done"}, {}, "done"},
        {"input is the whole standard input", {"sh", "-c", "cat"}, std::string("select 1;\n"), "select 1;"},
        {"missing tool",
         {"quav-no-such-tool", "x"},
         {},
         std::unexpected(
             base::CoreError::io("quav-no-such-tool is not installed or not on PATH (No such file or directory)"))},
        {"input refused by a tool that answered 0",
         {"sh", "-c", "exec 0<&-; echo ok"},
         big + big,
         std::unexpected(base::CoreError::io("could not send the input to sh (Broken pipe)"))},
        {"input refused by a tool that failed",
         {"sh", "-c", "exec 0<&-; exit 2"},
         big + big,
         std::unexpected(base::CoreError::io("sh exited with exit code: 2"))},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(run_cli_process(item.arguments, item.input), item.expected);
    }
}

// The script prints each argument in brackets, so a split, joined or dropped argument changes the
// text.
TEST(CliRunner, ArgumentsReachTheToolWholeAndUnchanged) {
    // Shell metacharacters, quotes and blanks: each stays one argument, nothing runs or expands.
    const auto folder = std::filesystem::temp_directory_path() / "quav-cli-runner-args";
    // The folder has to exist, or `touch` would fail and the missing marker would prove nothing.
    std::filesystem::create_directories(folder);
    const std::string marker = (folder / "ran").string();
    const std::string expanding = "a;b $(touch " + marker + ")";
    // `sh -c` takes the word after the script as `$0`, so "tool" is not part of `$@`. The views
    // borrow from `expanding`, which must live until the run is over.
    const std::vector<std::string_view> views{
        "sh", "-c", "printf '[%s]' \"$@\"", "tool", "a & b | c % d", "say \"hi\"", expanding, "line\nbreak", ""};
    const auto result = run_cli(views);
    ASSERT_TRUE(result.has_value()) << result.error().text();
    // `printf` repeats its format for each argument; the closing `[]` shows that the empty one
    // arrived too.
    EXPECT_EQ(*result, "[a & b | c % d][say \"hi\"][" + expanding + "][line\nbreak][]");
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::filesystem::remove_all(folder);
}

TEST(CliRunner, DrainsBothStreamsWhileWritingTheInput) {
    // A MiB on each stream, written before the input has been read, and a MiB of input: a runner
    // that waited on one stream or wrote the input before reading would stall.
    const std::string input(1 << 20, 'i');
    // The script fills standard error, then standard output, and only then counts its input with
    // `wc -c`. Zero bytes are turned into letters so that the expected text is easy to build.
    const auto result = run_cli_blocking(
        {"sh", "-c", "head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 1048576 /dev/zero | tr '\\0' o; wc -c"},
        input);
    ASSERT_TRUE(result.has_value()) << result.error().text();
    // The trailing number is the count from `wc`: all 1048576 input bytes arrived after both
    // streams had been drained.
    EXPECT_EQ(*result, std::string(std::size_t{1} << 20, 'o') + "1048576");
}

// The shell waits on one `sleep` while a second runs in the background and holds the inherited
// output streams open. Ending the shell alone could leave those streams without an end.
TEST(CliRunner, TimeLimitEndsAHangingToolAndItsHelpers) {
    const auto started = std::chrono::steady_clock::now();
    const auto result =
        run_cli_process({"sh", "-c", "sleep 30 & sleep 30"}, std::string("x"), std::chrono::milliseconds(300));
    EXPECT_EQ(result, std::unexpected(base::CoreError::io("sh did not finish (timed out)")));
    // Ten seconds leaves a slow machine ample room beyond the 300 ms limit, yet is well under the
    // 30 seconds either `sleep` would take.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

} // namespace
} // namespace quav::platform
