// A test's own folder and a scripted dialog service whose every request is logged there, for the
// commands that ask where to save or what to open.
#pragma once

#include "app/commands/dispatch_test_support.hpp"
#include "core/interchange/zip_reader.hpp"
#include "platform/dialogs.hpp"
#include "platform/scripted_dialogs.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace quav::app::commands::testing {

namespace fs = std::filesystem;
using platform::DialogAnswer;

inline DialogAnswer chosen(std::vector<std::string> entries) { return DialogAnswer(std::move(entries)); }

// A saved diagram file as text to search: a Visio package's members one after another, any other
// file as it stands.
inline std::string diagram_file_text(const fs::path& file, std::string_view format) {
    const std::string bytes = read_file(file);
    if (format != "vsdx") return bytes;
    const auto package = core::interchange::read_zip(bytes);
    EXPECT_TRUE(package.has_value()) << package.error().text();
    if (!package) return {};
    std::string text;
    for (const auto& [name, member] : package->members()) text += *package->read(name);
    return text;
}

// Each test answers the program's dialogs from a script of its own, in a folder of its own, and
// reads back what every dialog would have shown.
class DialogScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / fmt::format("ruvek-dialog-commands-{}-{}", ::getpid(),
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        platform::install_dialog_service(nullptr);
        fs::remove_all(folder_);
    }

    void script(std::deque<DialogAnswer> answers) {
        platform::install_dialog_service(
            std::make_shared<platform::ScriptedDialogService>(std::move(answers), folder_ / "dialogs.log"));
    }
    [[nodiscard]] std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(read_file(folder_ / "dialogs.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    [[nodiscard]] fs::path path(std::string_view name) const { return folder_ / name; }
    fs::path write(std::string_view name, std::string_view bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return folder_ / name;
    }
    // The folder's file names other than the dialog log, sorted.
    [[nodiscard]] std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().filename() != "dialogs.log") names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }
    static std::string quoted(std::string_view text) { return OrderedJson(text).dump(); }

    App app_;
    fs::path folder_;
};

} // namespace quav::app::commands::testing
