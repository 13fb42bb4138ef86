// A file the program writes and cannot (a full disk, a read-only folder, or here a folder in the
// file's place, which not even the superuser can rename a file over): the failure names the file
// and says which it was, the document, its recovery copy or the settings, never only "No space
// left on device"; and the document's work is still open.
#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/commands/document_commands.hpp"
#include "app/commands/document_test_support.hpp"
#include "app/recovery_slot.hpp"
#include "app/settings.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

constexpr const char* kOtherUserVariable = "RUVEK_TEST_AS_ANOTHER_USER";

// The half of the test below that runs as the other user, in a program of its own (a fork of
// this one, with its threads' locks, is no program to start another in): it prints the replies.
TEST(WriteFailures, RepliesToAnotherUser) {
    if (std::getenv(kOtherUserVariable) == nullptr) GTEST_SKIP() << "run by the test below";
    App app;
    make_dirty(app);
    std::printf("reply: %s\n", call(app.dispatcher, "autosave").body.c_str());
    std::printf("reply: %s\n", call(app.dispatcher, "recovery_info").body.c_str());
    std::printf("reply: %s\n", call(app.dispatcher, "set_text_size", R"({"size":14})").body.c_str());
}

// The answers of `autosave` and `recovery_info` in a program of the user nobody (the tests run as
// root, who may write anywhere).
std::vector<std::string> replies_as_nobody() {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], 1);
        ::close(ends[0]);
        ::setenv(kOtherUserVariable, "1", 1);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::execl("/proc/self/exe", "quav_app_tests", "--gtest_filter=WriteFailures.RepliesToAnotherUser", nullptr);
        ::_exit(3);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<std::string> replies;
    for (std::size_t at = text.find("reply: "); at != std::string::npos; at = text.find("reply: ", at)) {
        at += 7;
        replies.push_back(text.substr(at, text.find('\n', at) - at));
    }
    return replies;
}

// A data folder or recovery folder another user owns (the program once run with sudo): autosave
// and recovery_info name the folder, its owner and what to do, where they answered a bare
// "Permission denied" on every call, and a recovery folder of root's answered that there was
// nothing to offer, the crashed session's copy inside it included. A settings folder of root's
// is named with what to do in the same words.
TEST(WriteFailures, AFolderOfAnotherUserIsNamedWithWhatToDo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
    enum class Theirs { data_folder, recovery_folder, closed_recovery_folder_with_a_copy };
    struct Case {
        const char* label;
        Theirs theirs;
    };
    const Case cases[] = {
        {"the data folder", Theirs::data_folder},
        {"the recovery folder", Theirs::recovery_folder},
        {"the recovery folder, closed to others, with a crashed session's copy",
         Theirs::closed_recovery_folder_with_a_copy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DataHome home;
        const fs::path data = home.recovery().parent_path();
        fs::permissions(data.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
        if (c.theirs != Theirs::data_folder) {
            ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
        }
        if (c.theirs == Theirs::closed_recovery_folder_with_a_copy) {
            std::ofstream(home.recovery() / "autosave.quav.json")
                << core::model::model_to_json(core::model::empty_model());
            fs::permissions(home.recovery(), fs::perms::owner_all);
        }
        const std::string advice = ": Permission denied; the folder belongs to root (as after running Ruvek with "
                                   "sudo): give it back to your user (chown -R) or remove it, and the recovery copies "
                                   "are kept again";
        const std::string refused = c.theirs == Theirs::data_folder
                                        ? "could not keep a recovery copy in " + data.string()
                                        : "could not write the recovery copy in " + home.recovery().string();
        const std::string looked = c.theirs == Theirs::data_folder
                                       ? refused
                                       : "could not look for recovery copies in " + home.recovery().string();
        const fs::path settings = data.parent_path() / "config" / "com.zelquor.quavstudio";
        fs::create_directories(settings);
        const std::optional<std::string> old_config =
            std::getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME")) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", settings.parent_path().c_str(), 1);
        const auto replies = replies_as_nobody();
        if (old_config) ::setenv("XDG_CONFIG_HOME", old_config->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        ASSERT_EQ(replies.size(), 3u) << (replies.empty() ? "" : replies[0]);
        EXPECT_EQ(replies[0], refused + advice);
        EXPECT_EQ(replies[1], looked + advice);
        EXPECT_EQ(replies[2], "could not save the settings to " + (settings / "settings.json").string() +
                                  ": Permission denied; the folder belongs to root (as after running Ruvek with "
                                  "sudo): give it back to your user (chown -R) or remove it, and the settings are "
                                  "kept again");
    }
}

} // namespace
} // namespace quav::app::commands
