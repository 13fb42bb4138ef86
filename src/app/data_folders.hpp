// Where the program keeps its own files. The roaming folder (settings) is $XDG_CONFIG_HOME, else
// ~/.config; the local one (recovery copy, repository cache) is $XDG_DATA_HOME, else
// ~/.local/share; each joined with the application identifier. Resolving creates nothing.
#pragma once

#include "core/model/core_error.hpp"

#include <filesystem>
#include <string_view>

namespace quav::app {

inline constexpr std::string_view kAppIdentifier = "com.zelquor.quavstudio";
inline constexpr std::string_view kProductName = "Ruvek";
// The version both doors report to the pages, which the About dialog shows as it stands.
inline constexpr std::string_view kAppVersion = "1.0.1";

// The failure names what is missing, for the pages to show.
[[nodiscard]] core::model::CoreResult<std::filesystem::path> roaming_data_dir();
[[nodiscard]] core::model::CoreResult<std::filesystem::path> local_data_dir();

} // namespace quav::app
