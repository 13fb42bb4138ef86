// The source behind a code-map element, and the cache of cloned repositories.
#pragma once

#include "app/commands/command.hpp"
#include "core/code/code_index.hpp"
#include "core/code/scan_options.hpp"
#include "core/code/scan_preparation.hpp"
#include "core/model/core_error.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace quav::app::commands {

// `element`: the lines of the element's definition, from the folder its code map was scanned from.
[[nodiscard]] CommandResult code_source(CommandCall& call);
// How many cloned repositories the cache holds and their bytes.
[[nodiscard]] CommandResult repo_cache_info(CommandCall& call);
// Deletes the cache folder; null.
[[nodiscard]] CommandResult repo_cache_clear(CommandCall& call);

// `options` (ScanOptions, as an object or as the array [path, name, max_files, skip_tests]): the
// folder's code mapped into the open model; progress goes out as "connector-progress".
[[nodiscard]] CommandResult code_scan(CommandCall& call);

// The built-in sample repositories: id, name, languages, description and number of files each.
[[nodiscard]] CommandResult code_examples(CommandCall& call);

inline constexpr std::array kCodeCommands{
    CommandEntry{"code_examples", Runs::sync, code_examples},
    CommandEntry{"code_scan", Runs::async, code_scan},
    CommandEntry{"code_source", Runs::sync, code_source},
    CommandEntry{"repo_cache_info", Runs::sync, repo_cache_info},
    CommandEntry{"repo_cache_clear", Runs::sync, repo_cache_clear},
};

// The blocking half of a folder scan: files collected and read, parsed and mapped, the notes of
// what was left out ahead of the scan's warnings, and code.root on the tree's package.
[[nodiscard]] core::model::CoreResult<core::code::CodeScanResult>
run_code_scan(const core::code::ScanOptions& options, const core::code::ProgressReport& progress);

[[nodiscard]] core::model::CoreResult<std::filesystem::path> repo_cache_dir();

// Sends each text to the pages as the event "connector-progress"; a text that cannot be
// delivered is dropped.
[[nodiscard]] core::code::ProgressReport connector_progress(AppHandle& app);
// Sizes from the listing (lstat): links count their own size and are never followed.
[[nodiscard]] std::uint64_t folder_size(const std::filesystem::path& folder);

// Gives every file and folder under the folder its owner's write mark; never fails.
void clear_read_only(const std::filesystem::path& folder);

// An optional "+" and decimal digits, as an unsigned 64-bit number.
[[nodiscard]] std::optional<std::uint64_t> read_line_number(std::string_view text);
// Lines first..last of the text (at most 400), joined by "\n".
[[nodiscard]] std::string source_lines(std::string_view text, std::uint64_t first, std::optional<std::uint64_t> last);

} // namespace quav::app::commands
