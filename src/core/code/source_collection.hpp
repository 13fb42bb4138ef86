// Walks a folder chosen for a code scan into the ordered list of source files worth parsing:
// files of a supported language, outside tool, dependency, build and cache folders, not minified
// or generated declarations, optionally not tests, and at most 512 KB. It decides from folder
// listings and names alone and never opens a file.
//
// Symbolic links are never followed, to folders or to files: a downloaded repository may hold
// "x.py -> ~/.ssh/id_rsa", and reading it would put the user's key into the model. Sockets,
// pipes and devices are left out too (reading a pipe would hang the scan).
#pragma once

#include "core/code/scan_options.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace quav::core::code {

inline constexpr std::uintmax_t kLargestSourceFile = 524'288;

// Appends to `files` (depth-first, entries in byte order of their names) and to `skipped` (one
// message per file too large). Reports nothing else: what it cannot list it leaves out.
void collect_source_files(const std::filesystem::path& root, const std::filesystem::path& folder,
                          std::vector<std::filesystem::path>& files, const ScanOptions& options,
                          std::vector<std::string>& skipped);

// The path below the root with "/" between parts; the whole path when it is not below the root;
// the empty text for the root itself. Invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::string relative_slash_path(const std::filesystem::path& root, const std::filesystem::path& path);

// The test-file rule of `skip_tests`, on a relative slash path.
[[nodiscard]] bool is_test_path(std::string_view relative_path);

} // namespace quav::core::code
