// Where the program keeps its own files. The roaming folder (settings) is $XDG_CONFIG_HOME, else
// ~/.config; the local one (recovery copy, repository cache) is $XDG_DATA_HOME, else
// ~/.local/share; each joined with the application identifier. Resolving creates nothing.
#pragma once

#include "core/model/core_error.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace quav::app {

inline constexpr std::string_view kAppIdentifier = "com.zelquor.quavstudio";
inline constexpr std::string_view kProductName = "Ruvek";
// The version both doors report to the pages, which the About dialog shows as it stands.
inline constexpr std::string_view kAppVersion = "1.0.1";

// The failure names what is missing, for the pages to show.
[[nodiscard]] core::model::CoreResult<std::filesystem::path> roaming_data_dir();
[[nodiscard]] core::model::CoreResult<std::filesystem::path> local_data_dir();

// What to do when a folder of the program's own cannot be written, to follow the system's words:
// "; the folder belongs to root (as after running Ruvek with sudo): give it back to your user
// (chown -R) or remove it, and {kept}" when someone else owns it (or the nearest part of its path
// that is there), "; make the folder writable for your user, and {kept}" for another refusal of
// permission; empty for failures that are not about permission.
[[nodiscard]] std::string own_folder_advice(const std::filesystem::path& folder, std::error_code error,
                                            std::string_view kept);

} // namespace quav::app
