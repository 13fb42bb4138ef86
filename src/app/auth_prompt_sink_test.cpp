/*
 * Follows a sign-in prompt from base::AuthPromptSlot through emit_auth_prompt to the page's door,
 * where it arrives as an `auth-prompt` event with a JSON string as payload. The tests that need a
 * door attach it to an AppHandle before the first text is expected through, and detach at the end.
 * Together they hold three rules: a text sent to an empty slot is dropped, the first sink
 * installed stays, and an exception thrown by the door doesn't reach the sender. The last test
 * fills the process-wide slot, which stays filled afterwards.
 */
#include "app/auth_prompt_sink.hpp"
#include "base/json/full_value.hpp"

#include "app/app_test_support.hpp"
#include "base/auth_prompt.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quav::app {
namespace {

using testing::RecordingDoor;

class ThrowingDoor final : public platform::FrontDoor {
public:
    void emit(std::string /*event*/, std::string /*payload*/) override { throw std::runtime_error("page gone"); }
    void quit(int /*exit_code*/) override {}
};

TEST(AuthPromptSink, SendsEachTextAsOneEventWhosePayloadReadsBackToTheText) {
    struct Case {
        std::string text;
        std::string payload;
    };
    // The third text needs escapes for its quotes, backslash and line break. The empty text must
    // still arrive as an event, with a payload of two quotes.
    const std::vector<Case> cases = {
        {"Finish signing in to Microsoft in your browser\u2026",
         "\"Finish signing in to Microsoft in your browser\u2026\""},
        {"Go to https://microsoft.com/devicelogin and enter the code ABCD-EFGH",
         "\"Go to https://microsoft.com/devicelogin and enter the code ABCD-EFGH\""},
        {"say \"hi\" \\ then\nnext line", "\"say \\\"hi\\\" \\\\ then\\nnext line\""},
        {"", "\"\""},
    };
    RecordingDoor door;
    AppHandle app;
    app.attach(door);
    base::AuthPromptSlot slot;
    slot.install([&app](std::string_view text) { emit_auth_prompt(app, text); });
    for (const auto& c : cases) slot.send(c.text);
    app.detach();

    const auto log = door.log();
    ASSERT_EQ(log.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(log[i], "event auth-prompt " + cases[i].payload);
        // Parsing the expected payload checks the table itself, so a literal escaped wrongly can't
        // pass just by matching the sink's output.
        EXPECT_EQ(nlohmann::json::parse(cases[i].payload).get<std::string>(), cases[i].text);
    }
}

TEST(AuthPromptSink, AnEmptySlotDropsTheTextAndTheFirstSinkInstalledStays) {
    base::AuthPromptSlot slot;
    slot.send("nobody listens yet");

    std::vector<std::string> first;
    std::vector<std::string> second;
    EXPECT_TRUE(slot.install([&first](std::string_view text) { first.emplace_back(text); }));
    EXPECT_FALSE(slot.install([&second](std::string_view text) { second.emplace_back(text); }));
    slot.send("once");
    EXPECT_EQ(first, std::vector<std::string>{"once"});
    EXPECT_TRUE(second.empty());
}

TEST(AuthPromptSink, ThreadsInstallingAtOnceLeaveExactlyOneSink) {
    base::AuthPromptSlot slot;
    std::atomic<int> stored = 0;
    std::atomic<int> calls = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            if (slot.install([&calls](std::string_view) { ++calls; })) ++stored;
            slot.send("prompt");
        });
    }
    // After the join no other thread touches calls. It is at least 1 by then, since the winning
    // thread sends after its own install, and at most 8.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(stored.load(), 1);
    // Sends that came before the winner's install were dropped; from now on each reaches it once.
    const int before = calls.load();
    slot.send("after");
    EXPECT_EQ(calls.load(), before + 1);
}

TEST(AuthPromptSink, AFailingEmitIsIgnored) {
    ThrowingDoor door;
    AppHandle app;
    app.attach(door);
    base::AuthPromptSlot slot;
    slot.install([&app](std::string_view text) { emit_auth_prompt(app, text); });
    EXPECT_NO_THROW(slot.send("Go to the page and enter the code ABCDEF"));
    app.detach();
}

// The process-wide slot, as the set-up step fills it. The only test here that touches it, so its
// steps run in order in one place.
TEST(AuthPromptSink, TheProgramsSlotSendsNothingBeforeInstallAndOnceAfterInstallingTwice) {
    // The process-wide slot outlives this test body, so the door and handles used with it are
    // static too.
    static RecordingDoor door;
    static AppHandle app;
    static AppHandle later;
    app.attach(door);
    later.attach(door);

    base::auth_prompt("too early");
    EXPECT_TRUE(door.log().empty());

    install_auth_prompt(app);
    install_auth_prompt(later);
    base::auth_prompt("Finish signing in to Microsoft in your browser\u2026");
    EXPECT_EQ(door.log(),
              std::vector<std::string>{"event auth-prompt \"Finish signing in to Microsoft in your browser\u2026\""});

    // Only `later` is detached, and the next text still arrives, taking the log from one entry to
    // two: the sink kept is the one bound to app.
    later.detach();
    base::auth_prompt("still the first");
    EXPECT_EQ(door.log().size(), 2U);
    app.detach();
}

} // namespace
} // namespace quav::app
