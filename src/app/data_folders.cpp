#include "app/data_folders.hpp"

#include "base/try.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Who owns the nearest part of `path` that is there, when that is not this program's user: a
// data folder made by the program run once with sudo belongs to root.
std::optional<std::string> other_owner(const std::filesystem::path& path) {
    for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
        struct stat metadata{};
        if (::stat(at.c_str(), &metadata) != 0) {
            if (at == at.parent_path()) break;
            continue;
        }
        if (metadata.st_uid == ::geteuid()) return std::nullopt;
        if (const passwd* owner = ::getpwuid(metadata.st_uid); owner != nullptr) return std::string(owner->pw_name);
        return fmt::format("user {}", metadata.st_uid);
    }
    return std::nullopt;
}

} // namespace

std::string own_folder_advice(const std::filesystem::path& folder, std::error_code error, std::string_view kept) {
    if (error != std::errc::permission_denied && error != std::errc::operation_not_permitted &&
        error != std::errc::read_only_file_system)
        return {};
    if (const auto owner = other_owner(folder))
        return fmt::format("; the folder belongs to {} (as after running Ruvek with sudo): give it back to your user "
                           "(chown -R) or remove it, and {}",
                           *owner, kept);
    return fmt::format("; make the folder writable for your user, and {}", kept);
}

CoreResult<std::filesystem::path> roaming_data_dir() {
    return TRY(base_dir("XDG_CONFIG_HOME", ".config")) / kAppIdentifier;
}

CoreResult<std::filesystem::path> local_data_dir() {
    return TRY(base_dir("XDG_DATA_HOME", ".local/share")) / kAppIdentifier;
}

} // namespace quav::app
