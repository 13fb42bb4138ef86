/*
 * Checks quitting, the vocabulary catalogue, the template list and the licence notices by calling
 * the commands through a dispatcher. The quit tests work with recovery files on disk, environment
 * variables and a recording door, whose log shows in what order the reply and the exit arrive.
 */
#include "app/commands/app_commands.hpp"
#include "base/json/full_value.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "core/vocabulary/catalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using app::testing::DataHome;
using app::testing::RecordingDoor;
using testing::App;
using testing::call;

// Calls quit_app through the dispatcher with a door attached, as the doors do.
std::vector<std::string> quit_through_door(App& app, std::string args) {
    RecordingDoor door;
    app.app.attach(door);
    std::promise<void> answered;
    app.dispatcher.invoke("quit_app", std::move(args), [&](platform::CommandReply reply) {
        // Noted before the promise is set, so the reply is in the log by the time the waiting
        // thread goes on.
        door.note(fmt::format("reply {} {}", reply.ok, reply.body));
        answered.set_value();
    });
    answered.get_future().wait();
    // The door hears of the quit after the reply, from the same thread; wait for it to land, as
    // long as a loaded machine may keep that thread from running, not a fixed count of sleeps.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Two entries are expected, the reply and the quit. If the second fails to come, the loop ends
    // at the deadline and the caller's comparison fails on the short log.
    while (door.log().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The door is local while the app belongs to the caller, so the app must let go of it before
    // this function returns.
    app.app.detach();
    return door.log();
}

TEST(QuitApp, AnswersFirstThenEndsTheProgramKeepingRecoveryFilesUnlessDiscarded) {
    struct Case {
        bool discard;
        bool files_left;
    };
    // With discard false both recovery files must survive the quit; with true they must be gone.
    // The home is set up afresh for each case, so the files exist before either call.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        DataHome home;
        home.write_recovery_files();
        App app;
        const auto log = quit_through_door(app, fmt::format(R"({{"discard":{}}})", c.discard));
        EXPECT_EQ(log, (std::vector<std::string>{"reply true null", "quit 0"})) << c.discard;
        EXPECT_TRUE(app.app.quit_requested());
        EXPECT_EQ(fs::exists(home.recovery() / "autosave.quav.json"), c.files_left) << c.discard;
        EXPECT_EQ(fs::exists(home.recovery() / "autosave.meta.json"), c.files_left) << c.discard;
        EXPECT_TRUE(fs::exists(home.recovery())) << "the folder itself stays";
    }
}

TEST(QuitApp, KeepsRunningWhenTheRecoveryFolderCannotBeLocated) {
    // Copied into strings because the pointer from getenv may no longer hold once the variable is
    // unset; an empty optional records that it was not set at all.
    const std::optional<std::string> home =
        std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    const std::optional<std::string> data =
        std::getenv("XDG_DATA_HOME") ? std::optional<std::string>(std::getenv("XDG_DATA_HOME")) : std::nullopt;
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    App app;
    auto reply = call(app.dispatcher, "quit_app", R"({"discard":true})");
    // Put back before the checks, so that later tests in this process find their environment
    // again; a variable that was absent stays absent.
    if (home) ::setenv("HOME", home->c_str(), 1);
    if (data) ::setenv("XDG_DATA_HOME", data->c_str(), 1);

    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "could not find the data folder: neither XDG_DATA_HOME nor HOME is set");
    // The command returned on the failed deletion before it requested the quit, so neither the
    // flag nor an exit code is set.
    EXPECT_FALSE(app.app.quit_requested());
    EXPECT_FALSE(app.app.exit_requested().has_value());
}

TEST(Catalog, AnswersTheVocabularyCatalogueWithoutTouchingTheDocument) {
    App app;
    auto first = call(app.dispatcher, "catalog");
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.body, core::vocabulary::vocabulary_catalog_json());
    EXPECT_EQ(call(app.dispatcher, "catalog").body, first.body);
}

TEST(Templates, ListsTheCatalogueInItsSortedOrderAndIgnoresArguments) {
    App app;
    auto reply = call(app.dispatcher, "templates", R"({"anything":1})");
    ASSERT_TRUE(reply.ok) << reply.body;
    auto list = nlohmann::json::parse(reply.body);
    ASSERT_EQ(list.size(), 25u);
    EXPECT_TRUE(reply.body.starts_with(R"([{"id":"cicd","name":"CI/CD Pipeline","category":"Application","elements":7,)"));
    std::vector<std::string> names;
    for (const auto& entry : list) names.push_back(entry["name"]);
    // Byte order shows here: `T` (84) sorts before `n` (110), so ETL/ELT comes ahead of
    // Enterprise, where an order that ignores case would swap them.
    auto etl = std::ranges::find(names, "ETL/ELT Pipeline");
    auto enterprise = std::ranges::find(names, "Enterprise BI Architecture");
    ASSERT_NE(etl, names.end());
    EXPECT_LT(etl, enterprise);
}

// The notices are the packages' own texts: a component listed without its text, or a text cut
// short, would show here.
TEST(OpenSourceLicences, JoinsTheOwnNoticeTheComponentListAndTheirLicenceTexts) {
    App app;
    auto reply = call(app.dispatcher, "open_source_licences");
    ASSERT_TRUE(reply.ok) << reply.body;
    const std::string text = nlohmann::json::parse(reply.body).get<std::string>();
    ASSERT_TRUE(text.starts_with("Ruvek\n"));
    const auto list = text.find("\n\n# Third-party notices\n");
    const auto texts = text.find("\n\nThird-party licences\n");
    ASSERT_NE(list, std::string::npos);
    ASSERT_NE(texts, std::string::npos);
    EXPECT_LT(list, texts);
    EXPECT_FALSE(text.ends_with("\n"));

    const std::string rule(78, '=');
    struct Case {
        std::string_view component; // as listed, and as named above its licence text
        std::string_view licence;   // a line of the component's own text
    };
    const std::vector<Case> cases{
        {"@fontsource/dm-sans", "SIL OPEN FONT LICENSE"},
        {"lucide-static", "ISC License"},
        {"simple-icons", "CC0 1.0 Universal"},
        {"libfmt9", "Permission is hereby granted"},
        {"libwebkit2gtk-4.1-0", "GNU Library General Public License"},
        {"nlohmann-json3-dev", "Niels Lohmann"},
    };
    // Debian's files refer to the common licences by path; their full texts follow once.
    EXPECT_NE(text.find("GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 2.1", texts),
              std::string::npos);
    for (const auto& c : cases) {
        // A component counts as listed if it has a table row or a bullet ahead of the licence
        // texts. npos is the largest size value, so a bullet that was not found also fails
        // `font_or_icon < texts`.
        const auto listed = text.find(fmt::format("| {} |", c.component), list);
        const auto font_or_icon = text.find(fmt::format("- {} ", c.component), list);
        EXPECT_TRUE((listed != std::string::npos && listed < texts) || font_or_icon < texts) << c.component;
        // The name stands either directly under the rule of 78 signs or, in a heading shared by
        // several components, further along after a comma.
        const auto heading = text.find(fmt::format("{}\n{}", rule, c.component), texts);
        const auto heading_shared = text.find(fmt::format(", {} ", c.component), texts);
        ASSERT_TRUE(heading != std::string::npos || heading_shared != std::string::npos) << c.component;
        // min picks the heading that was found, as npos is larger than any real position; the
        // licence line has to come after it.
        EXPECT_NE(text.find(c.licence, std::min(heading, heading_shared)), std::string::npos) << c.component;
    }
}

} // namespace
} // namespace quav::app::commands
