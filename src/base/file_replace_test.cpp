// A replaced file is either the new text or the old file untouched, and no temporary file is
// left beside it either way.
#include "base/file_replace.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The number of a process that has ended.
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// What a killed writer left beside the file goes with the next save of it; what a writer still
// at work (another running process) or another file owns stays.
TEST(ReplaceFile, TheNextWriteRemovesTheTemporaryFilesOfWritesThatCannotFinish) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path target = folder.path() / "shop.quav.json";
    const std::string ended = std::to_string(ended_process());
    const std::string self = std::to_string(::getpid());
    const std::vector<std::string> stale{
        ".shop.quav.json." + ended + ".a1B2c3",
        ".shop.quav.json." + self + ".Zz9yX8", // this process, and no write of it under way
        ".shop.quav.json.Qw3rTy",              // an older build's, long untouched
    };
    const std::vector<std::string> kept{
        ".shop.quav.json.1.a1B2c3", // a process that runs (init)
        ".shop.quav.json.Fr3sh1",   // an older build's, just written
        ".other.json." + ended + ".a1B2c3", ".shop.quav.json." + ended + ".short", "shop.quav.json.backup",
    };
    for (const auto& name : stale) write_text(folder.path() / name, "left by a killed write");
    for (const auto& name : kept) write_text(folder.path() / name, "not this write's");
    fs::last_write_time(folder.path() / stale[2], fs::file_time_type::clock::now() - std::chrono::hours(1));

    ASSERT_TRUE(replace_file(target, "{}"));
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert("shop.quav.json");
    EXPECT_EQ(names_in(folder.path()), expected);
}

} // namespace
} // namespace quav::base

namespace quav::base {
namespace {

// A write through a link replaces the file at the end of the link's chain and leaves every link
// a link; the temporary file is made beside that file, so no other folder needs to be writable.
TEST(ReplaceFile, WritesThroughSymbolicLinksAndKeepsThem) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> links; // link name, what it points at
        const char* written;                                     // the link written through
        const char* target;                                      // the file that gets the text
    };
    const Case cases[] = {
        {"absolute", {{"doc.quav.json", "@/real/doc.quav.json"}}, "doc.quav.json", "real/doc.quav.json"},
        {"relative", {{"doc.quav.json", "real/doc.quav.json"}}, "doc.quav.json", "real/doc.quav.json"},
        {"a chain", {{"a.json", "b.json"}, {"b.json", "real/doc.quav.json"}}, "a.json", "real/doc.quav.json"},
        {"dangling", {{"new.json", "real/new.quav.json"}}, "new.json", "real/new.quav.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TemporaryFolder folder;
        fs::create_directories(folder.path() / "real");
        write_text(folder.path() / "real/doc.quav.json", "old work");
        for (const auto& [name, to] : c.links) {
            const fs::path pointed = to.starts_with('@') ? folder.path() / to.substr(2) : fs::path(to);
            fs::create_symlink(pointed, folder.path() / name);
        }
        ASSERT_TRUE(replace_file(folder.path() / c.written, "new work"));
        EXPECT_EQ(read_text(folder.path() / c.target), "new work");
        for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(folder.path() / link.first)) << link.first;
        EXPECT_EQ(read_text(folder.path() / c.written), "new work");
        EXPECT_EQ(written_path(folder.path() / c.written).value(), folder.path() / c.target);
    }
    // A loop of links is refused as the system refuses it, and nothing is written.
    const TemporaryFolder folder;
    fs::create_symlink("b", folder.path() / "a");
    fs::create_symlink("a", folder.path() / "b");
    EXPECT_EQ(replace_file(folder.path() / "a", "x").error(), std::errc::too_many_symbolic_link_levels);
}

} // namespace
} // namespace quav::base
