#include "base/file_read.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <random>

#include <sys/stat.h>

namespace quav::base {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCap = 100;

class ReadWholeFile : public ::testing::Test {
protected:
    ReadWholeFile() {
        std::random_device seed;
        folder_ = fs::temp_directory_path() / fmt::format("quav-file-read-test-{:x}", seed());
        fs::create_directories(folder_);
    }
    ~ReadWholeFile() override { fs::remove_all(folder_); }

    fs::path file_of(std::string_view name, std::size_t size) const {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }

    fs::path folder_;
};

TEST_F(ReadWholeFile, ReadsUpToTheCapAndRefusesAByteMore) {
    struct Case {
        std::string_view name;
        std::size_t size;
        bool read;
    };
    const Case cases[] = {{"empty", 0, true}, {"small", 7, true}, {"exact", kCap, true}, {"over", kCap + 1, false}};
    for (const Case& c : cases) {
        const auto bytes = read_whole_file(file_of(c.name, c.size), kCap);
        if (c.read) {
            EXPECT_EQ(bytes, std::string(c.size, 'x')) << c.name;
        } else {
            EXPECT_EQ(bytes, std::unexpected(std::make_error_code(std::errc::file_too_large))) << c.name;
        }
    }
}

// A device reports no size and never ends: the cap must stop the read all the same.
TEST_F(ReadWholeFile, RefusesAFileThatIsLargerThanItsSizeSaid) {
    // The kernel gives its status files the size 0.
    EXPECT_EQ(read_whole_file("/proc/self/status", kCap), std::unexpected(std::make_error_code(std::errc::file_too_large)));
}

TEST_F(ReadWholeFile, AnswersTheSystemsErrorForWhatCannotBeRead) {
    EXPECT_EQ(read_whole_file(folder_ / "missing", kCap),
              std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory)));
    // A folder's own size is a block or more; under a cap above that it is opened and refused
    // by the read.
    EXPECT_EQ(read_whole_file(folder_, 1 << 20), std::unexpected(std::make_error_code(std::errc::is_a_directory)));
}

// A named pipe without a writer blocked the read, and the command queue with it, for good.
TEST_F(ReadWholeFile, RefusesNamedPipesAndDevicesWithoutWaiting) {
    const fs::path pipe = folder_ / "diagram.drawio";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& path : {pipe, fs::path("/dev/null"), fs::path("/dev/zero")}) {
        EXPECT_EQ(read_whole_file(path, kCap), std::unexpected(not_a_regular_file())) << path;
    }
    EXPECT_EQ(not_a_regular_file().message(), "not a regular file");
}

} // namespace
} // namespace quav::base
