// Every file the program writes whose name is a symbolic link is written through the link: the
// file it points at gets the new text and the link stays a link. Renamed over the link, the new
// text became a plain file in the link's place while the file it named kept the old, without a
// word. (The document's own Save and Save as are held in the save commands' tests.)
#include "app/app_test_support.hpp"
#include "app/commands/dialog_test_support.hpp"
#include "app/commands/document_test_support.hpp"
#include "app/settings.hpp"
#include "base/base64.hpp"
#include "core/model/document.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using app::testing::DataHome;
using testing::App;
using testing::call;
using testing::chosen;
using testing::make_dirty;
using LinkedFiles = testing::DialogScriptTest;

core::model::Model owned_model() {
    auto model = core::model::read_model_json(R"({
      "format_version": 1, "name": "Shop", "next_id": 10,
      "elements": [{"id": "a", "kind": "application", "name": "Ledger", "properties": {"owner": "Alpha"}}],
      "relationships": [], "views": []
    })");
    EXPECT_TRUE(model.has_value());
    return model ? std::move(*model) : core::model::Model{};
}

TEST_F(LinkedFiles, EveryWriteGoesThroughTheLinkAndKeepsIt) {
    DataHome home;
    const fs::path elsewhere = path("elsewhere");
    const fs::path settings = path("settings");
    struct Case {
        const char* what;
        fs::path link;                   // made a link to a file of the same name in `elsewhere`
        std::function<void(App&)> write; // writes it, through the program's own door
        std::string holds;               // what the linked file then holds
    };
    // A command that asks where to write, answered with `chosen`.
    const auto asked = [this](const fs::path& chosen_path, const char* command, const std::string& args) {
        return [this, chosen_path, command, args](App& app) {
            script({chosen({chosen_path.string()})});
            const auto reply = call(app.dispatcher, command, args);
            EXPECT_TRUE(reply.ok) << reply.body;
        };
    };
    const std::vector<Case> cases{
        {"a text export", path("report.md"),
         asked(path("report.md"), "save_text",
               R"({"fileName":"report.md","filterName":"Markdown","extension":"md","content":"new report"})"),
         "new report"},
        {"a picture export", path("view.png"),
         asked(path("view.png"), "save_binary",
               fmt::format(R"({{"fileName":"view.png","filterName":"PNG","extension":"png",)"
                           R"("base64":"data:image/png;base64,{}"}})",
                           base::encode_base64("new picture"))),
         "new picture"},
        {"a survey form", path("forms/links-alpha.html"),
         asked(path("forms"), "survey_write",
               R"({"campaign":{"id":"s1","title":"Links","message":"","due":"","questions":["owner"],)"
               R"("elements":["a"]}})"),
         "<html"},
        {"the recovery copy", home.recovery() / "autosave.quav.json",
         [](App& app) {
             make_dirty(app, "Autosaved through the link");
             const auto reply = call(app.dispatcher, "autosave");
             EXPECT_EQ(reply.body, "true");
         },
         "Autosaved through the link"},
        {"the settings", settings / "settings.json",
         [&](App&) { EXPECT_TRUE(write_settings(settings, Settings{.gpu = core::model::Gpu::off, .text_size = 14})); },
         R"("text_size": 14)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        App app(owned_model());
        // The recovery folder is claimed (and what it holds set aside) before the link is made.
        (void)call(app.dispatcher, "recovery_info");
        const fs::path target = elsewhere / c.link.filename();
        fs::create_directories(target.parent_path());
        fs::create_directories(c.link.parent_path());
        std::ofstream(target) << "old work";
        fs::create_symlink(target, c.link);
        c.write(app);
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_NE(read_file(target).find(c.holds), std::string::npos) << read_file(target).substr(0, 200);
        fs::remove(c.link);
        fs::remove(target);
    }
}

} // namespace
} // namespace quav::app::commands
