// A front door that only takes notes, and a data folder of the test's own.
#pragma once

#include "platform/bridge.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace quav::app::testing {

// Records, in one sequence, what the program told the door and what the page was answered.
class RecordingDoor final : public platform::FrontDoor {
public:
    void emit(std::string event, std::string payload) override { note(fmt::format("event {} {}", event, payload)); }
    void quit(int exit_code) override { note(fmt::format("quit {}", exit_code)); }
    void zoom_for_text(std::uint32_t text_size) override { note(fmt::format("zoom {}", text_size)); }
    void note(std::string what) {
        std::lock_guard lock(mutex_);
        log_.push_back(std::move(what));
    }
    std::vector<std::string> log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> log_;
};

// Points the local data folder at a fresh temporary folder for one test, and back afterwards.
class DataHome {
public:
    DataHome() : root_(std::filesystem::temp_directory_path() / fmt::format("ruvek-app-test-{}", ::getpid())) {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(recovery());
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
        ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    ~DataHome() {
        if (old_) ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(root_);
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

    [[nodiscard]] std::filesystem::path recovery() const { return root_ / "com.zelquor.quavstudio" / "recovery"; }
    void write_recovery_files() const {
        std::ofstream(recovery() / "autosave.quav.json") << "{}";
        std::ofstream(recovery() / "autosave.meta.json") << "{}";
    }

private:
    std::filesystem::path root_;
    std::optional<std::string> old_;
};

} // namespace quav::app::testing
