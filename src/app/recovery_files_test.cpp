#include "app/recovery_files.hpp"

#include "app/app_test_support.hpp"
#include "base/file_read.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace quav::app {
namespace {

namespace fs = std::filesystem;
using testing::DataHome;

// The copies here are a few words: a missing one reads as empty.
std::string read_file(const fs::path& path) { return base::read_whole_file(path, 1 << 20).value_or(std::string()); }

// A copy whose text is made only once the test opens its gate, so that the changes asked for
// behind it are asked for while it is still on its way.
struct GatedCopy {
    std::promise<void> gate;
    std::promise<std::expected<void, std::string>> written;

    void queue(std::string text) {
        queue_recovery_copy(
            RecoveryCopy{
                .model_text =
                    [opened = gate.get_future().share(), text = std::move(text)] {
                        opened.wait();
                        return text;
                    },
                .info = RecoveryInfo{.name = "Shop", .saved_at = "2025-03-07T14:05:09Z", .path = std::nullopt},
            },
            [this](std::expected<void, std::string> outcome) { written.set_value(std::move(outcome)); });
    }
};

TEST(RecoveryWrites, ChangesHappenInTheOrderTheyWereAskedFor) {
    DataHome home;
    const fs::path copy = home.recovery() / "autosave.quav.json";

    // Two copies on their way: the later one is the one that stays.
    {
        GatedCopy first;
        GatedCopy second;
        first.queue("first");
        second.queue("second");
        first.gate.set_value();
        second.gate.set_value();
        EXPECT_TRUE(first.written.get_future().get().has_value());
        EXPECT_TRUE(second.written.get_future().get().has_value());
        EXPECT_EQ(read_file(copy), "second");
    }

    // A clear asked for while a copy is on its way waits for it, and so leaves no copy.
    {
        GatedCopy pending;
        pending.queue("pending");
        auto cleared = std::async(std::launch::async, [] { return clear_recovery_files(); });
        EXPECT_EQ(cleared.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
            << "the clear went ahead of the copy before it";
        pending.gate.set_value();
        EXPECT_TRUE(cleared.get().has_value());
        EXPECT_TRUE(pending.written.get_future().get().has_value());
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_FALSE(fs::exists(home.recovery() / "autosave.meta.json"));
    }

    // What is offered is looked for once the copy before has landed.
    {
        GatedCopy pending;
        pending.queue("offered");
        auto offered = std::async(std::launch::async, [] { return offered_recovery_paths(); });
        pending.gate.set_value();
        const auto paths = offered.get();
        ASSERT_TRUE(paths.has_value());
        const auto info = read_recovery_info(*paths);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->name, "Shop");
        EXPECT_EQ(read_file(paths->model), "offered");
    }
}

// The autosave's reply is this outcome, so a write that fails must say so; the record of the
// earlier copy stays.
TEST(RecoveryWrites, AFailedWriteIsTheCopysOutcome) {
    DataHome home;
    GatedCopy earlier;
    earlier.queue("earlier");
    earlier.gate.set_value();
    ASSERT_TRUE(earlier.written.get_future().get().has_value());
    const fs::path record = home.recovery() / "autosave.meta.json";
    const std::string earlier_record = read_file(record);

    // A folder in the copy's place cannot be renamed over, not even by the superuser.
    const fs::path copy = home.recovery() / "autosave.quav.json";
    fs::remove(copy);
    fs::create_directories(copy / "inside");
    GatedCopy failing;
    failing.queue("later");
    failing.gate.set_value();
    const auto outcome = failing.written.get_future().get();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_FALSE(outcome.error().empty());
    EXPECT_EQ(read_file(record), earlier_record);
}

} // namespace
} // namespace quav::app
