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
// any folder once more than 4999 files were taken. When `no_files` is given, the entries of a
// folder with a matching name that are no files (a named pipe, a device, a socket, or a link to
// one) go to it: not read, as a pipe would wait for a writer and a device never end, but named.
[[nodiscard]] model::CoreResult<std::vector<std::filesystem::path>>
collect_iac_files(std::string_view path, std::span<const std::string_view> extensions,
                  std::vector<std::filesystem::path>* no_files = nullptr);

// "Passed over 2 Terraform files that are no files (main.tf: it is a named pipe, not a file; …)."
// for the entries below the folder `path` that `collect_iac_files` put in `no_files`, `kind` and
// `kinds` naming one and many; empty when there are none.
[[nodiscard]] std::string iac_no_files_note(std::string_view path, const std::vector<std::filesystem::path>& no_files,
                                            std::string_view kind, std::string_view kinds);

// The file's text; none, with a note for the user, for a file that is not UTF-8 text (one odd
// file in a folder should not end the whole import). A file that cannot be read fails.
[[nodiscard]] model::CoreResult<std::optional<std::string>> read_iac_text(const std::filesystem::path& path,
                                                                          std::vector<std::string>& notes);

// The last component of the path as text, invalid sequences replaced.
[[nodiscard]] std::string iac_file_name(const std::filesystem::path& path);

} // namespace quav::core::iac
