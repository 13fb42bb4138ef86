#include "app/data_folders.hpp"

#include "base/try.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace quav::app {

namespace {

using core::model::CoreError;
using core::model::CoreResult;

// A relative XDG value is to be ignored, so a stray setting cannot scatter files into whatever
// folder the program was started from.
CoreResult<std::filesystem::path> base_dir(const char* variable, std::string_view fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        std::filesystem::path path(value);
        if (path.is_absolute()) return path;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return std::unexpected(
            CoreError::input(fmt::format("could not find the data folder: neither {} nor HOME is set", variable)));
    }
    return std::filesystem::path(home) / fallback;
}

} // namespace

CoreResult<std::filesystem::path> roaming_data_dir() {
    return TRY(base_dir("XDG_CONFIG_HOME", ".config")) / kAppIdentifier;
}

CoreResult<std::filesystem::path> local_data_dir() {
    return TRY(base_dir("XDG_DATA_HOME", ".local/share")) / kAppIdentifier;
}

} // namespace quav::app
