/*
 * Exercises the parser on its own, then a service built by hand with a log, then one built from
 * the environment variables. The tests that touch files share a fixture whose folder and variables
 * are cleared after each test, so none depends on what another left behind.
 */
#include "platform/scripted_dialogs.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace quav::platform {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed afterwards.
class ScriptFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder; the
        // removal below clears what an earlier process with the same id may have left.
        folder_ = fs::temp_directory_path() / fmt::format("ruvek-dialog-script-{}", ::getpid());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // Environment variables belong to the whole process, so a value left set would reach later
    // tests in the same run.
    void TearDown() override {
        ::unsetenv(kDialogScriptVariable);
        ::unsetenv(kDialogLogVariable);
        fs::remove_all(folder_);
    }
    fs::path write(std::string_view name, std::string_view text) {
        const fs::path path = folder_ / name;
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path folder_;
};

DialogRequest save_request() {
    return DialogRequest{DialogKind::save_file, std::nullopt, "report.pdf", {DialogFilter{"PDF", {"pdf"}}}};
}

TEST(ReadDialogScript, TakesNullStringsAndListsAndNamesWhatItCannotRead) {
    // Covers each accepted form, and the trailing [] must come back as an empty list rather than
    // as a cancel.
    auto answers = read_dialog_script(R"([null, "/tmp/a.json", ["/tmp/b", "file:///tmp/c"], []])");
    ASSERT_TRUE(answers) << answers.error().text();
    const std::deque<DialogAnswer> expected{
        std::nullopt,
        std::vector<std::string>{"/tmp/a.json"},
        std::vector<std::string>{"/tmp/b", "file:///tmp/c"},
        std::vector<std::string>{},
    };
    EXPECT_EQ(*answers, expected);

    struct Case {
        std::string_view script;
        std::string_view error;
    };
    // The number names the outer item, not the entry inside it: the 7 stands at index 1 of its own
    // array, yet the error says answer 0.
    const Case broken[] = {
        {R"({"answers": []})", "the script must be a JSON array of answers"},
        {R"([null, 3])", "answer 1: expected null, a string or an array of strings"},
        {R"([["/tmp/a", 7]])", "answer 0: every entry must be a string"},
    };
    for (const Case& c : broken) {
        auto read = read_dialog_script(c.script);
        ASSERT_FALSE(read) << c.script;
        EXPECT_EQ(read.error().text(), c.error);
    }
    // Broken JSON fails before the array check, with the JSON reader's own wording, so only the
    // failure is checked.
    EXPECT_FALSE(read_dialog_script("[null,"));
}

TEST_F(ScriptFolder, AnswersInOrderLogsEveryRequestAndCancelsOnceTheScriptRunsOut) {
    const fs::path log = folder_ / "dialogs.log";
    // Two answers meet three requests below: the second nullopt is scripted, the third comes from
    // the empty queue. The return values look the same, and the log shows that the third request
    // was recorded too.
    ScriptedDialogService service({std::vector<std::string>{"/tmp/one.pdf"}, std::nullopt}, log);

    EXPECT_EQ(service.ask(save_request()), DialogAnswer(std::vector<std::string>{"/tmp/one.pdf"}));
    EXPECT_EQ(
        service.ask(DialogRequest{DialogKind::choose_folder, "Choose a code repository folder", std::nullopt, {}}),
        std::nullopt);
    EXPECT_EQ(service.ask(DialogRequest{DialogKind::open_files,
                                        "Import",
                                        std::nullopt,
                                        {DialogFilter{"CSV", {}}, DialogFilter{"All files", {"*"}}}}),
              std::nullopt);

    // Comparing the whole text pins the field order, null for an absent title or name, [] for
    // empty lists, and one line break after each request.
    EXPECT_EQ(read(log),
              "{\"kind\":\"save_file\",\"title\":null,\"default_name\":\"report.pdf\","
              "\"filters\":[{\"name\":\"PDF\",\"extensions\":[\"pdf\"]}]}\n"
              "{\"kind\":\"choose_folder\",\"title\":\"Choose a code repository folder\",\"default_name\":null,"
              "\"filters\":[]}\n"
              "{\"kind\":\"open_files\",\"title\":\"Import\",\"default_name\":null,"
              "\"filters\":[{\"name\":\"CSV\",\"extensions\":[]},{\"name\":\"All files\",\"extensions\":[\"*\"]}]}\n");
}

TEST_F(ScriptFolder, TheEnvironmentNamesTheScriptAndTheLog) {
    const fs::path script = write("script.json", R"(["/tmp/picked.txt"])");
    const fs::path log = folder_ / "requests.log";
    ::setenv(kDialogScriptVariable, script.c_str(), 1);
    ::setenv(kDialogLogVariable, log.c_str(), 1);
    auto service = scripted_dialog_service_from_environment();
    ASSERT_TRUE(service) << service.error().text();
    EXPECT_EQ((*service)->ask(save_request()), DialogAnswer(std::vector<std::string>{"/tmp/picked.txt"}));
    // The service is still alive here; its log can be read because each request closes the file
    // again.
    EXPECT_NE(read(log).find("\"default_name\":\"report.pdf\""), std::string::npos);

    // A script that cannot be used is refused with where and why, not taken as "cancel all".
    ::setenv(kDialogScriptVariable, write("broken.json", "{").c_str(), 1);
    auto broken = scripted_dialog_service_from_environment();
    ASSERT_FALSE(broken);
    // Searched for rather than compared whole, since the folder's path comes before the name and
    // the JSON reader's message after it.
    EXPECT_NE(broken.error().text().find("broken.json: "), std::string::npos) << broken.error().text();
    ::setenv(kDialogScriptVariable, (folder_ / "missing.json").c_str(), 1);
    EXPECT_FALSE(scripted_dialog_service_from_environment());
}

} // namespace
} // namespace quav::platform
