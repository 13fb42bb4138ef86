// The files an infrastructure import reads: the one file the user named, or the matching files
// of a folder tree, and each file's text.
#pragma once

#include "core/model/core_error.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::iac {

// A named file whatever its extension; for a folder, every file below it whose lower-cased name
// ends with one of `extensions`, sorted by path. Hidden folders and node_modules are not
// entered, nor are links to folders (a link can lead out of the tree or round in a loop), nor
// any folder once more than 4999 files were taken.
[[nodiscard]] model::CoreResult<std::vector<std::filesystem::path>>
collect_iac_files(std::string_view path, std::span<const std::string_view> extensions);

// The file's text; none, with a note for the user, for a file that is not UTF-8 text (one odd
// file in a folder should not end the whole import). A file that cannot be read fails.
[[nodiscard]] model::CoreResult<std::optional<std::string>> read_iac_text(const std::filesystem::path& path,
                                                                          std::vector<std::string>& notes);

// The last component of the path as text, invalid sequences replaced.
[[nodiscard]] std::string iac_file_name(const std::filesystem::path& path);

} // namespace quav::core::iac
