/*
 * Runs the settings commands through a test App's dispatcher and checks both the reply text and
 * the bytes left on disk. A ConfigHome first points the configuration folder at a temporary one,
 * so the commands dispatched while it lives read and write there. The table-driven tests build a
 * new home and App for every case, so no case sees another's file. The pending notice about a
 * damaged file is held by the process, not by the folder, so the tests that check it drain it
 * before they start.
 */
#include "app/commands/settings_commands.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "base/json/full_value.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using testing::App;
using testing::call;

// Points the roaming data folder at a fresh temporary folder for one test, and back afterwards.
class ConfigHome {
public:
    // The process id keeps test processes running side by side apart. Within one process the path
    // is the same each time, so two homes must not be alive at once: the second would wipe the
    // first one's files.
    ConfigHome() : root_(fs::temp_directory_path() / fmt::format("ruvek-settings-cmd-{}", ::getpid())) {
        fs::remove_all(root_);
        // An output stream creates a file but no folders, so write() relies on this one being
        // there.
        fs::create_directories(folder());
        // Copied into a string before the variable is changed, since setenv may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    // Puts back the value held at construction, even when the test itself has set the variable
    // again since. A variable that was not set is removed rather than left empty.
    ~ConfigHome() {
        if (old_) ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root_);
    }
    // A copy would restore the variable and delete the folder a second time, while the other
    // object still uses them.
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    [[nodiscard]] fs::path root() const { return root_; }
    [[nodiscard]] fs::path folder() const { return root_ / "com.zelquor.quavstudio"; }
    [[nodiscard]] fs::path file() const { return folder() / "settings.json"; }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next command reads it.
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    // A missing file gives no value and an empty file gives an empty string, so the two stay
    // distinct in comparisons.
    [[nodiscard]] std::optional<std::string> read() const {
        std::ifstream in(file(), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    fs::path root_;
    // No value when the variable was unset, which the destructor tells apart from one set to an
    // empty string.
    std::optional<std::string> old_;
};

// The exact text a write leaves: two-space indent, one member per line, no newline at the end.
// Doubled braces are fmt's escape for a single one. The name is put in unescaped, so it must need
// no JSON escaping.
std::string file_form(std::string_view gpu, unsigned long long size) {
    return fmt::format("{{\n  \"gpu\": \"{}\",\n  \"text_size\": {}\n}}", gpu, size);
}

// A file that is not a whole valid record counts as no file: one bad member resets both.
TEST(GetSettings, RepliesTheStoredSettingsOrTheDefaultsForAnyUnreadableFile) {
    struct Case {
        std::optional<std::string> file;
        std::string expected;
    };
    const std::string defaults = R"({"gpu":"auto","text_size":12})";
    // 4294967296 is 2^32, one more than a u32 holds, while 4294967295 just fits and comes back
    // unclamped. A repeated key or a second value after the record spoils the file, but an unknown
    // key or trailing white space does not. The record may also be a list in member order, and the
    // choice a map of its name to null.
    const std::vector<Case> cases{
        {std::nullopt, defaults},
        {"not json", defaults},
        {"", defaults},
        {R"({"gpu":"Auto","text_size":14})", defaults},
        {R"({"gpu":"off","text_size":-1})", defaults},
        {R"({"gpu":"off","text_size":14.5})", defaults},
        {R"({"gpu":"off","text_size":4294967296})", defaults},
        {R"({"gpu":"off","text_size":"14"})", defaults},
        {R"({"gpu":"off","gpu":"off"})", defaults},
        {R"({"gpu":"off"} {})", defaults},
        {R"({"text_size":14,"theme":"dark"})", R"({"gpu":"auto","text_size":14})"},
        {R"({"gpu":{"off":null}})", R"({"gpu":"off","text_size":12})"},
        {R"(["always", 4294967295])", R"({"gpu":"always","text_size":4294967295})"},
        {file_form("off", 30) + "\n\t ", R"({"gpu":"off","text_size":30})"},
    };
    for (const auto& c : cases) {
        // Made before the App, so it is destroyed after it and the folder outlasts the App.
        ConfigHome home;
        if (c.file) home.write(*c.file);
        App app;
        auto reply = call(app.dispatcher, "get_settings");
        EXPECT_TRUE(reply.ok) << c.file.value_or("(no file)");
        EXPECT_EQ(reply.body, c.expected) << c.file.value_or("(no file)");
    }
}

// The damaged files beside the settings folder, by name, with what they hold.
std::vector<std::pair<std::string, std::string>> damaged_copies(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> copies;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The prefix leaves out settings.json itself; the rest of the name is not fixed, so
        // callers take it from the result.
        if (!name.starts_with("settings.json.damaged-")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        copies.emplace_back(name, std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    return copies;
}

std::vector<std::pair<std::string, std::string>> damaged_copies(const ConfigHome& home) {
    return damaged_copies(home.folder());
}

// A damaged settings file still gives the defaults, but is kept aside before anything can write
// over it, and the first page to ask is told once; it became the defaults without a word, and
// the next change of a setting wrote over the text size of 130 it held.
TEST(SettingsFile, ADamagedFileIsKeptAsideAndToldOfOnce) {
    std::string utf16 = "\xFF\xFE";
    // Each ASCII character is followed by a zero byte, which is little-endian UTF-16 after the FF
    // FE mark: `{` becomes 7B 00. The braces matter: they make a string of two characters, where
    // parentheses would mean a count and a fill character.
    for (const char c : file_form("off", 130)) utf16 += std::string{c, '\0'};
    struct Case {
        const char* label;
        std::optional<std::string> file;
        const char* why; // in the notice; none for a file that is no damage
    };
    // The first 20 characters end just after the indent of the second member: 2 for the brace and
    // newline, 16 for the `gpu` line with its newline, 2 spaces. The text thus stops inside the
    // object. An empty file counts as damage, a missing one does not.
    const Case cases[] = {
        {"cut short", file_form("off", 130).substr(0, 20), "EOF while parsing"},
        {"not JSON", std::string("gpu = off\ntext_size = 130\n"), "expected value"},
        {"UTF-16", utf16, "expected value"},
        {"a value of the wrong type", std::string(R"({"gpu":"off","text_size":"130"})"), "invalid type"},
        {"empty", std::string(), "EOF while parsing"},
        {"missing", std::nullopt, nullptr},
        {"whole", file_form("off", 130), nullptr},
    };
    const std::string defaults = R"({"gpu":"auto","text_size":12})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConfigHome home;
        App app;
        (void)call(app.dispatcher, "settings_notice");
        // The call before this one takes whatever notice an earlier case left pending; this one
        // shows that nothing remains. The case's file is written only afterwards, so a later
        // notice can only come from it.
        const auto notice = call(app.dispatcher, "settings_notice");
        EXPECT_EQ(notice.body, "null") << "a notice left by an earlier case";
        if (c.file) home.write(*c.file);
        const auto read = call(app.dispatcher, "get_settings");
        // The whole file gives back 130, far above the 24 that set_text_size allows, because
        // reading does not clamp.
        EXPECT_EQ(read.body, c.why ? defaults : (c.file ? R"({"gpu":"off","text_size":130})" : defaults));
        const auto told = call(app.dispatcher, "settings_notice");
        ASSERT_TRUE(told.ok);
        if (!c.why) {
            EXPECT_EQ(told.body, "null");
            EXPECT_TRUE(damaged_copies(home).empty());
            continue;
        }
        const auto copies = damaged_copies(home);
        // Stops the test here on any other count, as the lines below index the first copy.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].second, *c.file);
        // The reply is a JSON string, so it is parsed to undo the quotes and escapes before it is
        // compared with plain paths.
        const std::string text = nlohmann::json::parse(told.body).get<std::string>();
        EXPECT_TRUE(text.starts_with("The settings file " + home.file().string() + " could not be read (")) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        // The copy is named by file name alone here, since it lies in the same folder as the
        // settings file already named in full.
        EXPECT_TRUE(text.ends_with("the defaults are used, and the damaged file is kept as " + copies[0].first)) << text;
        EXPECT_EQ(call(app.dispatcher, "settings_notice").body, "null");
        // Changing a setting now writes a new file beside the copy, which stays as it was.
        EXPECT_TRUE(call(app.dispatcher, "set_text_size", R"({"size":14})").ok);
        // Only the size was sent, so the choice comes from the defaults: the `off` in the damaged
        // file is not carried over.
        EXPECT_EQ(home.read(), file_form("auto", 14));
        EXPECT_EQ(damaged_copies(home), copies);
        EXPECT_EQ(call(app.dispatcher, "settings_notice").body, "null");
    }
}

// A change of a setting is the first to meet a file damaged since anything read it (by hand
// while the program ran, or in a browser session before the page asked): the file is kept aside
// and told of as a read keeps it, where the write replaced it without a copy or a word.
TEST(SettingsFile, TheFirstWriteOverADamagedFileKeepsItAsideToo) {
    struct Case {
        const char* label;
        const char* command;
        const char* args;
        std::string written;
        bool linked; // settings.json a link to the file elsewhere, which is kept aside beside itself
    };
    // set_settings goes straight to write_settings, so there the write itself must notice the
    // damage. set_text_size reads first, so its read meets the damage and yields the defaults,
    // hence `auto` and not the damaged file's `off`.
    const Case cases[] = {
        {"set_settings", "set_settings", R"({"settings":{"gpu":"always"}})", file_form("always", 12), false},
        {"set_text_size", "set_text_size", R"({"size":14})", file_form("auto", 14), false},
        {"set_settings through a link", "set_settings", R"({"settings":{"gpu":"always"}})", file_form("always", 12),
         true},
    };
    const std::string damaged = R"({"gpu":"off","text_size":"130"})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConfigHome home;
        App app;
        (void)call(app.dispatcher, "settings_notice");
        // Lies under the home's root, so it is removed along with it.
        const fs::path elsewhere = home.root() / "dotfiles";
        if (c.linked) {
            fs::create_directories(elsewhere);
            std::ofstream(elsewhere / "settings.json", std::ios::binary) << damaged;
            fs::create_symlink(elsewhere / "settings.json", home.file());
        } else {
            home.write(damaged);
        }
        const auto reply = call(app.dispatcher, c.command, c.args);
        ASSERT_TRUE(reply.ok) << reply.body;
        // Opening the file follows a link, so in the linked case this reads the target, and the
        // next check shows that the link was not replaced by a plain file.
        EXPECT_EQ(home.read(), c.written);
        EXPECT_EQ(fs::is_symlink(home.file()), c.linked);
        const fs::path kept_in = c.linked ? elsewhere : home.folder();
        const auto copies = damaged_copies(kept_in);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].second, damaged);
        const std::string text = nlohmann::json::parse(call(app.dispatcher, "settings_notice").body).get<std::string>();
        // A copy kept in another folder than settings.json is named by its full path, as the file
        // name alone would not tell where it is.
        const std::string named = c.linked ? (kept_in / copies[0].first).string() : copies[0].first;
        EXPECT_TRUE(text.ends_with("the damaged file is kept as " + named)) << text;
    }
}

// The stored result depends on the argument alone: the file starts as `off` and 18, yet sending
// only a size of 40 stores `auto` and 40, not `off` and 40. Sizes of 40 and 0 are stored although
// set_text_size would clamp them.
TEST(SetSettings, StoresTheArgumentAsItCameOrRefusesItWithoutWriting) {
    struct Case {
        std::string args;
        std::optional<std::string> stored; // none: refused with `error`, the file untouched
        std::string error = {};
    };
    const std::string prefix = "invalid args `settings` for command `set_settings`: ";
    const std::vector<Case> cases{
        {R"({"settings":{"gpu":"always"}})", file_form("always", 12)},
        {R"({"settings":{"text_size":40}})", file_form("auto", 40)},
        {R"({"settings":{}})", file_form("auto", 12)},
        {R"({"settings":["off",14]})", file_form("off", 14)},
        {R"({"settings":{"gpu":{"off":null},"text_size":0,"theme":1}})", file_form("off", 0)},
        {R"({"settings":{"gpu":"Off"}})", std::nullopt,
         prefix + "unknown variant `Off`, expected one of `auto`, `always`, `off`"},
        {R"({"settings":{"gpu":null}})", std::nullopt, prefix + "invalid type: null, expected string or map"},
        {R"({"settings":{"gpu":{}}})", std::nullopt, prefix + "invalid value: map, expected map with a single key"},
        {R"({"settings":{"text_size":null}})", std::nullopt, prefix + "invalid type: null, expected u32"},
        {R"({"settings":{"text_size":12.0}})", std::nullopt,
         prefix + "invalid type: floating point `12.0`, expected u32"},
        {R"({"settings":{"text_size":-1}})", std::nullopt, prefix + "invalid value: integer `-1`, expected u32"},
        {R"({"settings":{"text_size":4294967296}})", std::nullopt,
         prefix + "invalid value: integer `4294967296`, expected u32"},
        {R"({"settings":"auto"})", std::nullopt, prefix + "invalid type: string \"auto\", expected struct Settings"},
        {"{}", std::nullopt, prefix + "command set_settings missing required key settings"},
    };
    for (const auto& c : cases) {
        ConfigHome home;
        // No accepted case expects this pair, so a write that did not happen cannot pass for one
        // that did, and a refused case can be checked for an untouched file.
        home.write(file_form("off", 18));
        App app;
        auto reply = call(app.dispatcher, "set_settings", c.args);
        if (c.stored) {
            EXPECT_TRUE(reply.ok) << c.args << ": " << reply.body;
            EXPECT_EQ(reply.body, "null") << c.args;
            EXPECT_EQ(home.read(), *c.stored) << c.args;
            continue;
        }
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.body, c.error) << c.args;
        EXPECT_EQ(home.read(), file_form("off", 18)) << c.args;
    }
}

// Clamping applies only to a number that is a valid u32: 5 becomes 9 and 4294967295 becomes 24,
// while -1 fails as the request is parsed, before the clamp, and is refused rather than raised to
// 9.
TEST(SetTextSize, ClampsTheSizeAndKeepsTheRenderingChoice) {
    struct Case {
        std::string args;
        std::optional<unsigned> stored; // none: refused with `error`
        std::string error = {};
    };
    const std::string prefix = "invalid args `size` for command `set_text_size`: ";
    const std::vector<Case> cases{
        {R"({"size":5})", 9},
        {R"({"size":0})", 9},
        {R"({"size":9})", 9},
        {R"({"size":12})", 12},
        {R"({"size":24})", 24},
        {R"({"size":30})", 24},
        {R"({"size":4294967295})", 24},
        {R"({"size":-1})", std::nullopt, prefix + "invalid value: integer `-1`, expected u32"},
        {R"({"size":12.5})", std::nullopt, prefix + "invalid type: floating point `12.5`, expected u32"},
        {R"({"size":"12"})", std::nullopt, prefix + "invalid type: string \"12\", expected u32"},
    };
    for (const auto& c : cases) {
        ConfigHome home;
        // `always` is not the default, so finding it afterwards shows that the choice was read
        // from the file and written back.
        home.write(file_form("always", 18));
        App app;
        auto reply = call(app.dispatcher, "set_text_size", c.args);
        if (c.stored) {
            EXPECT_TRUE(reply.ok) << c.args << ": " << reply.body;
            EXPECT_EQ(reply.body, std::to_string(*c.stored)) << c.args;
            EXPECT_EQ(home.read(), file_form("always", *c.stored)) << c.args;
            continue;
        }
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.body, c.error) << c.args;
        EXPECT_EQ(home.read(), file_form("always", 18)) << c.args;
    }
}

TEST(SetTextSize, ZoomsTheWindowAtOnceWithTheClampedSize) {
    ConfigHome home;
    App app;
    // Declared after the App and so destroyed before it, which is why it is detached before the
    // test ends.
    app::testing::RecordingDoor door;
    app.app.attach(door);
    EXPECT_EQ(call(app.dispatcher, "set_text_size", R"({"size":30})").body, "24");
    EXPECT_EQ(call(app.dispatcher, "set_text_size", R"({"size":12})").body, "12");
    // Refused while the request is parsed, before the zoom, so it adds no entry to the log.
    EXPECT_FALSE(call(app.dispatcher, "set_text_size", R"({"size":-1})").ok);
    app.app.detach();
    EXPECT_EQ(door.log(), (std::vector<std::string>{"zoom 24", "zoom 12"}));
}

TEST(SetTextSize, StartsFromTheDefaultsWhenThereIsNoFile) {
    ConfigHome home;
    App app;
    // 16 lies within 9..24 and so passes the clamp unchanged.
    EXPECT_EQ(call(app.dispatcher, "set_text_size", R"({"size":16})").body, "16");
    EXPECT_EQ(home.read(), file_form("auto", 16));
}

TEST(SettingsFile, AFolderThatCannotBeMadeFailsTheWriteAndLeavesNothingBehind) {
    ConfigHome home;
    // Root ignores folder permissions, so the settings folder is made impossible instead: its
    // parent is a plain file.
    std::ofstream(home.root() / "plain") << "x";
    ::setenv("XDG_CONFIG_HOME", (home.root() / "plain").c_str(), 1);
    App app;
    for (const char* command : {"set_settings", "set_text_size"}) {
        // One argument object serves both commands: each takes its own key and ignores the
        // other's.
        auto reply = call(app.dispatcher, command, R"({"settings":{},"size":14})");
        EXPECT_FALSE(reply.ok) << command;
        // The folder's parent is a plain file, so creating the folder fails with the system's
        // ENOTDIR text, and the message names the full path that could not be written.
        EXPECT_EQ(reply.body, "could not save the settings to " +
                                  (home.root() / "plain" / "com.zelquor.quavstudio" / "settings.json").string() +
                                  ": Not a directory")
            << command;
    }
    // Reading under the same impossible folder is no error: it gives the defaults, as for a
    // missing file, and nothing of the refused size of 14 shows.
    EXPECT_EQ(call(app.dispatcher, "get_settings").body, R"({"gpu":"auto","text_size":12})");
}

} // namespace
} // namespace quav::app::commands
