/*
 * Checks the close decision by calling it directly with chosen states and times, then once through
 * the dispatcher as the window does. Each case builds its own data home, states and recording
 * door, so no flag, recovery copy or logged event passes from one case to the next. The checks
 * look at the returned decision, the events the door logged and what is left in the recovery
 * folder.
 */
#include "app/commands/close_request.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/commands/recovery_commands.hpp"
#include "app/recovery_files.hpp"
#include "core/model/document.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(CloseRequest, KeepsADirtyDocumentOpenUntilQuitAndClearsRecoveryOnlyWhenClean) {
    struct Case {
        const char* name;
        bool dirty;
        bool quit_first;
        bool earlier_copy; // a crashed session's copy, not answered yet
        CloseDecision expected;
        std::vector<std::string> events;
        bool folder_left;
    };
    const std::vector<Case> cases{
        {"clean", false, false, false, CloseDecision::close, {}, false},
        {"clean with an unanswered offer", false, false, true, CloseDecision::close, {}, true},
        {"dirty", true, false, false, CloseDecision::keep_open, {"event close-requested null"}, true},
        {"dirty after quit", true, true, false, CloseDecision::close, {}, true},
    };
    for (const auto& c : cases) {
        app::testing::DataHome home;
        if (c.earlier_copy) home.write_recovery_files();
        AppStates states(testing::two_table_model());
        // This session's own copy, written while it had changes.
        states.document.lock()->dirty = true;
        // Autosave runs while the flag is set and only then does the flag take the case's value,
        // so the clean cases too start with a copy on disk to remove.
        ASSERT_EQ(autosave_document(states.document), true) << c.name;
        states.document.lock()->dirty = c.dirty;
        AppHandle app;
        app::testing::RecordingDoor door;
        app.attach(door);
        // A requested quit is tested ahead of the dirty flag, so this case closes without an event
        // and leaves the recovery copy where it is.
        if (c.quit_first) app.request_quit();

        EXPECT_EQ(on_close_requested(states, app), c.expected) << c.name;
        EXPECT_EQ(door.log(), c.events) << c.name;
        EXPECT_EQ(fs::exists(home.recovery()), c.folder_left) << c.name;
        // The folder outlives a clean close here only for the earlier session's files; this
        // session's own autosave must still go.
        if (c.earlier_copy) {
            EXPECT_TRUE(fs::exists(offered_files_in(home.recovery()).model))
                << c.name << ": the unanswered offer was deleted";
            EXPECT_FALSE(fs::exists(home.recovery() / "autosave.quav.json")) << c.name;
        }
        EXPECT_EQ(states.document.lock()->dirty, c.dirty) << c.name;
        // The door is declared after the app and is destroyed first, so it is detached while both
        // still exist.
        app.detach();
    }
}

// A page that never answers must not keep the user from closing: a second request soon after
// the first closes the window, after the unsaved work has gone into the recovery copy.
TEST(CloseRequest, ASecondRequestSoonAfterAnUnansweredFirstClosesAndKeepsTheWork) {
    struct Case {
        const char* name;
        std::chrono::seconds gap;
        CloseDecision second;
        std::vector<std::string> events;
    };
    // Gaps of 2 and 10 seconds close on the second request with one event logged; 11 seconds
    // counts as a new first request, so the event goes out twice.
    const std::vector<Case> cases{
        {"soon after", 2s, CloseDecision::close, {"event close-requested null"}},
        {"at the limit", kForcedCloseWindow, CloseDecision::close, {"event close-requested null"}},
        {"long after",
         kForcedCloseWindow + 1s,
         CloseDecision::keep_open,
         {"event close-requested null", "event close-requested null"}},
    };
    for (const auto& c : cases) {
        app::testing::DataHome home;
        AppStates states(testing::two_table_model());
        states.document.lock()->dirty = true;
        AppHandle app;
        app::testing::RecordingDoor door;
        app.attach(door);
        // Both calls take times computed from this one, so the test waits for no real time to
        // pass.
        const auto first = AppHandle::Clock::now();

        EXPECT_EQ(on_close_requested(states, app, first), CloseDecision::keep_open) << c.name;
        EXPECT_EQ(on_close_requested(states, app, first + c.gap), c.second) << c.name;
        EXPECT_EQ(door.log(), c.events) << c.name;
        if (c.second == CloseDecision::close) {
            EXPECT_TRUE(app.quit_requested()) << c.name;
            std::ifstream copy(home.recovery() / "autosave.quav.json", std::ios::binary);
            // The copy must equal the model's own JSON byte for byte, which shows the autosave ran
            // before the close was granted.
            const std::string text{std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()};
            EXPECT_EQ(text, core::model::model_to_json(states.document.lock()->model)) << c.name;
        }
        app.detach();
    }
}

// The window asks through the door's handler interface; the dispatcher must answer with the
// document's close handler rather than the interface's default of closing at once.
TEST(CloseRequest, TheDispatcherAnswersTheWindowsCloseRequest) {
    app::testing::DataHome home;
    testing::App app;
    app::testing::RecordingDoor door;
    app.app.attach(door);
    platform::CommandHandler& handler = app.dispatcher;
    app.states.document.lock()->dirty = true;
    EXPECT_FALSE(handler.close_requested());
    EXPECT_EQ(door.log(), std::vector<std::string>{"event close-requested null"});
    // Only the flag changes between the two calls, so the different answer comes from the
    // document's state.
    app.states.document.lock()->dirty = false;
    EXPECT_TRUE(handler.close_requested());
    app.app.detach();
}

} // namespace
} // namespace quav::app::commands
