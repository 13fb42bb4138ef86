#include "app/recovery_files.hpp"

#include "app/app_test_support.hpp"
#include "app/recovery_slot.hpp"
#include "base/file_read.hpp"
#include "core/model/document.hpp"
#include "core/model/model.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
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
    std::promise<core::model::CoreResult<void>> written;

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
            [this](core::model::CoreResult<void> outcome) { written.set_value(std::move(outcome)); });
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
    EXPECT_FALSE(core::model::fmt_core_error(outcome.error()).empty());
    EXPECT_EQ(read_file(record), earlier_record);
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string model_named(const std::string& name) {
    core::model::Model model = core::model::empty_model();
    model.name = name;
    return core::model::model_to_json(model);
}

// The record a finished autosave of `model_text` leaves, with its digest.
std::string record_of(const std::string& model_text, const std::string& name, const std::string& path) {
    DataHome scratch_home;
    release_recovery_claim();
    GatedCopy copy;
    queue_recovery_copy(
        RecoveryCopy{.model_text = [model_text] { return model_text; },
                     .info = RecoveryInfo{.name = name, .saved_at = "2025-03-07T14:05:09Z", .path = path}},
        [&copy](core::model::CoreResult<void> outcome) { copy.written.set_value(std::move(outcome)); });
    EXPECT_TRUE(copy.written.get_future().get().has_value());
    std::string record = read_file(scratch_home.recovery() / "autosave.meta.json");
    release_recovery_claim();
    return record;
}

// A write cut short at any point leaves the copy with the record written for it, so the path a
// restore takes always belongs to the content it restores.
TEST(RecoveryRecord, EveryCopyIsReadWithTheRecordWrittenForIt) {
    const std::string alpha = model_named("alpha");
    const std::string beta = model_named("beta");
    const std::string alpha_record = record_of(alpha, "alpha", "/d/a.quav.json");
    const std::string beta_record = record_of(beta, "beta", "/d/b.quav.json");
    EXPECT_NE(alpha_record.find("\"digest\": \"sha256:"), std::string::npos) << alpha_record;
    struct Case {
        const char* name;
        std::string model;
        std::optional<std::string> record;
        std::optional<std::string> pending;
        std::string expected_name;
        std::optional<std::string> expected_path; // none: no record is the copy's
    };
    const std::vector<Case> cases{
        {"finished", beta, beta_record, std::nullopt, "beta", "/d/b.quav.json"},
        {"cut after the pending record", alpha, alpha_record, beta_record, "alpha", "/d/a.quav.json"},
        {"cut after the copy", beta, alpha_record, beta_record, "beta", "/d/b.quav.json"},
        {"first copy cut after the copy", beta, std::nullopt, beta_record, "beta", "/d/b.quav.json"},
        {"no record at all", beta, std::nullopt, std::nullopt, "beta", std::nullopt},
        {"an older copy's record", beta, alpha_record, std::nullopt, "beta", std::nullopt},
        {"a record of an older program", beta, R"({"name":"old","saved_at":"t","path":"/d/o.json"})", std::nullopt,
         "old", "/d/o.json"},
        {"an unreadable copy", "{", std::nullopt, std::nullopt, "autosave.quav.json", std::nullopt},
    };
    for (const auto& c : cases) {
        DataHome home;
        const RecoveryFiles files = recovery_files_in(home.recovery());
        write_file(files.model, c.model);
        if (c.record) write_file(files.record, *c.record);
        if (c.pending) write_file(files.pending, *c.pending);
        const auto copy = read_recovery_info(files);
        ASSERT_TRUE(copy.has_value()) << c.name;
        EXPECT_EQ(copy->info.name, c.expected_name) << c.name;
        EXPECT_EQ(copy->recorded, c.expected_path.has_value()) << c.name;
        EXPECT_EQ(copy->info.path, c.expected_path) << c.name;
        EXPECT_FALSE(copy->info.saved_at.empty()) << c.name;
    }
}

// Setting a copy aside never renames it over another: each keeps a number of its own, in the
// order they were set aside, and a record left without its copy goes.
TEST(RecoveryRecord, CopiesSetAsideNeverReplaceOneAnother) {
    DataHome home;
    const fs::path folder = home.recovery();
    const RecoveryFiles own = recovery_files_in(folder);
    for (const char* text : {"first", "second", "third"}) {
        write_file(own.model, text);
        write_file(own.record, text);
        set_aside_copy(own, folder);
    }
    write_file(own.record, "a record without its copy");
    set_aside_copy(own, folder);
    EXPECT_FALSE(fs::exists(own.record));

    const auto offered = offered_copies_in(folder);
    ASSERT_EQ(offered.size(), 3U);
    EXPECT_EQ(offered[0].model.filename(), "offered.quav.json");
    EXPECT_EQ(offered[1].model.filename(), "offered-2.quav.json");
    EXPECT_EQ(read_file(offered[2].model), "third");
    EXPECT_EQ(read_file(offered[2].record), "third");
}

} // namespace
} // namespace quav::app
