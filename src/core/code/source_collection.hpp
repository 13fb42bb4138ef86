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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::code {

inline constexpr std::uintmax_t kLargestSourceFile = 524'288;

// Appends to `files` (depth-first, entries in byte order of their names), to `skipped` (one
// message per file too large) and, when given, to `no_files` the entries named as sources that
// are no files (a named pipe, a device, a socket, or a link to one). Reports nothing else: what
// it cannot list it leaves out.
void collect_source_files(const std::filesystem::path& root, const std::filesystem::path& folder,
                          std::vector<std::filesystem::path>& files, const ScanOptions& options,
                          std::vector<std::string>& skipped, std::vector<std::filesystem::path>* no_files = nullptr);

// Whether the entry is a named pipe, a device or a socket, or a link to one: a name that reads
// as a file but holds none. Looks at the entry and what it points at, never opens it.
[[nodiscard]] bool is_no_file(const std::filesystem::path& path);

// "Passed over 2 source files that are no files (app.py: it is a named pipe, not a file; …)."
// naming the first few, their paths below `root`; empty when there are none.
[[nodiscard]] std::string no_files_note(const std::filesystem::path& root, const std::vector<std::filesystem::path>& no_files);

// "Skipped app.py (not UTF-8 text: the byte 0xE9 at line 3, column 27 is no UTF-8 character)."
// when `text` holds a byte that is no UTF-8; none when it is UTF-8 throughout. The code and
// repository scans pass such a file over, and say so rather than read it as U+FFFD.
[[nodiscard]] std::optional<std::string> not_utf8_note(std::string_view relative, std::string_view text);

// The path below the root with "/" between parts; the whole path when it is not below the root;
// the empty text for the root itself. Invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::string relative_slash_path(const std::filesystem::path& root, const std::filesystem::path& path);

// The test-file rule of `skip_tests`, on a relative slash path.
[[nodiscard]] bool is_test_path(std::string_view relative_path);

} // namespace quav::core::code
