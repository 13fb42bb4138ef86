/*
 * Runs prepare_code_scan against real files in a temporary folder, checking both what it returns
 * and the exact wording of its messages. The fixture gives each test an empty folder to fill, and
 * the tests compare names, kept files, skip messages and errors with fixed texts. A change of
 * wording or of message order therefore shows up here.
 */
#include "core/code/scan_preparation.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace quav::core::code {
namespace {

namespace fs = std::filesystem;

class ScanPreparation : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at once apart. The last component, "shop",
        // is the name expected when the options give none.
        root_ = fs::temp_directory_path() / ("scan-preparation-" + std::to_string(::getpid())) / "shop";
        fs::remove_all(root_.parent_path());
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_.parent_path()); }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    fs::path root_;
};

TEST_F(ScanPreparation, ReadsTheKeptFilesAndSaysWhatWasLeftOut) {
    write("a.py", "x = 1\n");
    // Four characters stand before the bad byte, so the message must point at column 5. The file
    // lies within the limit of 3, which leaves two files kept and d.py unread.
    write("b.py", "bad \xff\n");
    write("c.py", "y = 2\n");
    write("d.py", "z = 3\n");
    std::vector<std::string> progress;
    const auto scan = prepare_code_scan(ScanOptions{.path = "  " + root_.string() + " \n", .max_files = 3},
                                        [&](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(scan.has_value()) << scan.error().text();
    EXPECT_EQ(scan->name, "shop");
    ASSERT_EQ(scan->files.size(), 2u);
    EXPECT_EQ(scan->files[0].path, "a.py");
    EXPECT_EQ(scan->files[1].text, "y = 2\n");
    EXPECT_EQ(scan->skipped, (std::vector<std::string>{
                                 "Read the first 3 of 4 source files (raise the limit to read more).",
                                 "Skipped b.py (not UTF-8 text: the byte 0xFF at line 1, column 5 is no UTF-8 character).",
                             }));
    EXPECT_EQ(progress, std::vector<std::string>{"Finding source files…"});
}

TEST_F(ScanPreparation, NamesTheScanAndRefusesWhatCannotBeScanned) {
    write("a.py", "x = 1\n");
    EXPECT_EQ(prepare_code_scan(ScanOptions{.path = root_.string(), .name = "Shop API"}, [](auto&) {})->name,
              "Shop API");
    // A blank name counts as none, and the trailing slash must not empty the name taken from the
    // folder.
    EXPECT_EQ(prepare_code_scan(ScanOptions{.path = root_.string() + "/", .name = "  "}, [](auto&) {})->name, "shop");
    EXPECT_EQ(prepare_code_scan(ScanOptions{.path = root_.string() + "/a.py"}, [](auto&) {}).error().text(),
              root_.string() + "/a.py is a file, not a folder");
    fs::remove(root_ / "a.py");
    write("notes.md", "x");
    EXPECT_EQ(prepare_code_scan(ScanOptions{.path = root_.string()}, [](auto&) {}).error().text(),
              "no supported source files found (Python, JavaScript, TypeScript, C#, Java, Go, Rust, Lua, Luau, C, "
              "C++, PHP, Ruby, Kotlin, Scala, Swift or R)");
}

} // namespace
} // namespace quav::core::code
