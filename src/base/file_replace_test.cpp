// A replaced file is either the new text or the old file untouched, and no temporary file is
// left beside it either way.
#include "base/file_replace.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace quav::base {
namespace {

namespace fs = std::filesystem;

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "quav-replace-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::ptrdiff_t entries_in(const fs::path& folder) { return std::distance(fs::directory_iterator(folder), {}); }

TEST(ReplaceFile, WritesTheWholeTextAndKeepsTheOldFilesPermissions) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());

    const fs::path fresh = folder.path() / "fresh.json";
    ASSERT_TRUE(replace_file(fresh, "{}"));
    EXPECT_EQ(read_text(fresh), "{}");
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0644));

    // A settings file its owner made private stays private after the rewrite.
    const fs::path kept = folder.path() / "settings.json";
    write_text(kept, "old text that is longer than the new one");
    fs::permissions(kept, fs::perms(0600));
    ASSERT_TRUE(replace_file(kept, std::string("new\0text", 8)));
    EXPECT_EQ(read_text(kept), std::string("new\0text", 8));
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0600));
    EXPECT_EQ(entries_in(folder.path()), 2);
}

TEST(ReplaceFile, AFailedWriteAnswersTheSystemsCodeAndLeavesWhatWasThere) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());

    auto missing = replace_file(folder.path() / "missing-folder" / "model.json", "{}");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);

    // The rename is the step that fails here, after the text was written: the temporary file
    // must go, and the folder standing where the file should be stays as it was.
    const fs::path occupied = folder.path() / "model.json";
    fs::create_directory(occupied);
    write_text(occupied / "inside.txt", "kept");
    auto refused = replace_file(occupied, "{}");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), std::errc::is_a_directory);
    EXPECT_EQ(read_text(occupied / "inside.txt"), "kept");
    EXPECT_EQ(entries_in(folder.path()), 1);
}

} // namespace
} // namespace quav::base
