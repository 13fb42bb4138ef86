/*
 * Writes each case's text as "settings.json" in an emptied folder and compares what
 * `read_settings` makes of it.
 */
#include "app/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quav::app {
namespace {

namespace fs = std::filesystem;
using core::model::Gpu;

TEST(Settings, ReadsWhatParsesAndFallsBackToTheDefaultsForAnythingElse) {
    struct Case {
        std::optional<std::string> file; // none: no file at all
        Settings expected;
    };
    const Settings defaults;
    // One bad value discards the whole file: an unknown `gpu` beside size 14 gives size 12.
    // 4294967296 is one more than 32 bits hold. Size 0 comes back as 0, because reading does not
    // apply the 9 to 24 limits; `clamp_text_size` does.
    const std::vector<Case> cases{
        {std::nullopt, defaults},
        {"not json", defaults},
        {"", defaults},
        {R"({"text_size": -1})", defaults},
        {R"({"text_size": 14.5})", defaults},
        {R"({"text_size": 4294967296})", defaults},
        {R"({"gpu": "fast", "text_size": 14})", defaults},
        {R"({"gpu": "off", "text_size": 14} x)", defaults},
        {"{}", defaults},
        {R"({"text_size": 18})", Settings{Gpu::automatic, 18}},
        {R"({"gpu": "off", "theme": "dark"})", Settings{Gpu::off, 12}},
        {R"({"text_size": 0, "gpu": "always"})", Settings{Gpu::always, 0}},
    };
    const fs::path folder = fs::temp_directory_path() / fmt::format("ruvek-settings-test-{}", ::getpid());
    for (const auto& c : cases) {
        // A damaged case leaves its renamed file behind, so the folder is emptied before the next
        // one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.file) std::ofstream(folder / "settings.json") << *c.file;
        const Settings read = read_settings(folder);
        EXPECT_EQ(read, c.expected) << c.file.value_or("(no file)");
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace quav::app
