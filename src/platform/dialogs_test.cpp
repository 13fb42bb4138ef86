#include "platform/dialogs.hpp"

#include "platform/scripted_dialogs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quav::platform {
namespace {

TEST(LocalPathOf, TurnsFileUrlsIntoPathsAndRefusesEveryOtherPlace) {
    struct Case {
        std::string_view entry;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"/home/ana/model.quav.json", "/home/ana/model.quav.json"},
        {"relative/name.txt", "relative/name.txt"},
        {"file:///home/ana/My%20Model.json", "/home/ana/My Model.json"},
        {"FILE:///tmp/x", "/tmp/x"},
        {"file://localhost/tmp/a%2Fb", "/tmp/a/b"},
        {"file:/tmp/short", "/tmp/short"},
        {"file:///tmp/report.pdf?version=2#page", "/tmp/report.pdf"},
        {"file:///tmp/100%", "/tmp/100%"}, // a lone percent sign is no escape
        {"file:///tmp/%e2%82%ac", "/tmp/\xE2\x82\xAC"},
        {"file://server/share/a.txt", std::nullopt}, // another machine's file
        {"smb://server/share/a.txt", std::nullopt},
        {"https://example.com/a.json", std::nullopt},
        {"file:///tmp/a%00b", std::nullopt}, // no file name holds a NUL
        {"file:relative", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto path = local_path_of(c.entry);
        ASSERT_EQ(path.has_value(), c.path.has_value()) << c.entry;
        if (path) {
            EXPECT_EQ(path->native(), *c.path) << c.entry;
        }
    }
}

TEST(PathText, ReplacesBytesThatAreNotUtf8) {
    EXPECT_EQ(path_text(std::filesystem::path("/tmp/caf\xE9")), "/tmp/caf\xEF\xBF\xBD");
}

TEST(DialogService, AnInstalledServiceAnswersUntilItIsRemoved) {
    auto scripted =
        std::make_shared<ScriptedDialogService>(std::deque<DialogAnswer>{std::vector<std::string>{"/tmp/a"}}, "");
    install_dialog_service(scripted);
    EXPECT_EQ(dialog_service(), scripted);
    EXPECT_EQ(dialog_service()->ask(DialogRequest{}), DialogAnswer(std::vector<std::string>{"/tmp/a"}));

    // Without one, and with no window and no script, every dialog is cancelled rather than
    // left waiting for a person who is not there.
    install_dialog_service(nullptr);
    ::unsetenv(kDialogScriptVariable);
    ASSERT_NE(dialog_service(), nullptr);
    EXPECT_NE(dialog_service(), scripted);
    EXPECT_EQ(dialog_service()->ask(DialogRequest{}), std::nullopt);
}

} // namespace
} // namespace quav::platform
