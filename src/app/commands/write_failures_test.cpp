// A file the program writes and cannot (a full disk, a read-only folder, or here a folder in the
// file's place, which not even the superuser can rename a file over): the failure names the file
// and says which it was, the document, its recovery copy or the settings, never only "No space
// left on device"; and the document's work is still open.
#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/commands/document_commands.hpp"
#include "app/commands/document_test_support.hpp"
#include "app/settings.hpp"
#include "core/model/core_error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using app::testing::DataHome;
using testing::App;
using testing::call;
using testing::make_dirty;

TEST(WriteFailures, NameTheFileAndWhichOfTheProgramsFilesItIs) {
    DataHome home;
    const fs::path folder = home.recovery().parent_path() / "written";
    struct Case {
        const char* what;
        fs::path blocked; // made a folder, so the file cannot take its place
        std::function<std::string(App&)> write;
        std::string starts;
    };
    const std::vector<Case> cases{
        {"document", folder / "shop.quav.json",
         [&](App& app) {
             auto saved = save_model_to(app.states, folder / "shop.quav.json");
             return saved ? std::string() : saved.error();
         },
         "could not save the document to " + (folder / "shop.quav.json").string() + ": "},
        {"recovery copy", home.recovery() / "autosave.quav.json",
         [](App& app) {
             const auto reply = call(app.dispatcher, "autosave");
             return reply.ok ? std::string() : reply.body;
         },
         "could not write the recovery copy in " + home.recovery().string() + ": "},
        {"settings", folder / "settings.json",
         [&](App&) {
             auto written = write_settings(folder, Settings{});
             return written ? std::string() : core::model::fmt_core_error(written.error());
         },
         "could not save the settings to " + (folder / "settings.json").string() + ": "},
    };
    for (const Case& c : cases) {
        App app;
        // The recovery folder is claimed (and what it holds set aside) before the folder is made.
        (void)call(app.dispatcher, "recovery_info");
        make_dirty(app);
        fs::create_directories(c.blocked / "inside");
        const std::string failure = c.write(app);
        EXPECT_TRUE(failure.starts_with(c.starts)) << c.what << ": " << failure;
        EXPECT_TRUE(app.states.document.lock()->dirty) << c.what;
        fs::remove_all(c.blocked);
    }
}

} // namespace
} // namespace quav::app::commands
