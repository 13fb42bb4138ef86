#include "app/data_folders.hpp"

#include "base/try.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace quav::app {

namespace {

// A relative XDG value is to be ignored, so a stray setting cannot scatter files into whatever
// folder the program was started from.
std::expected<std::filesystem::path, std::string> base_dir(const char* variable, std::string_view fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        std::filesystem::path path(value);
        if (path.is_absolute()) return path;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return std::unexpected(fmt::format("could not find the data folder: neither {} nor HOME is set", variable));
    }
    return std::filesystem::path(home) / fallback;
}

} // namespace

std::expected<std::filesystem::path, std::string> roaming_data_dir() {
    return TRY(base_dir("XDG_CONFIG_HOME", ".config")) / kAppIdentifier;
}

std::expected<std::filesystem::path, std::string> local_data_dir() {
    return TRY(base_dir("XDG_DATA_HOME", ".local/share")) / kAppIdentifier;
}

} // namespace quav::app
