// The repository walk: the projects a folder holds (by their manifests) and, per project, every
// file in which the text scanners found something, the deepest enclosing project owning it.
// Pure data comes out; turning it into elements is scan_repository's job.
#pragma once

#include "base/json/record.hpp"
#include "core/code/scan_preparation.hpp"
#include "core/model/core_error.hpp"
#include "core/scan/source_scan.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace quav::core::repo {

struct RepoOptions {
    std::string path;
    std::optional<std::string> name;
    bool create_views = true;
};

const base::json::RecordDesc& json_record(const RepoOptions*);

struct RepoProject {
    std::string folder; // relative, "/" separated, empty for the root
    std::string name;
    std::string technology;

    friend bool operator==(const RepoProject&, const RepoProject&) = default;
};

struct RepoFile {
    std::string path;
    scan::SourceScan findings;
};

struct RepoScan {
    std::string name;
    std::vector<RepoProject> projects;
    std::vector<std::vector<RepoFile>> files; // parallel to projects
    std::vector<std::string> notes;
    std::uint64_t files_read = 0;
};

inline constexpr std::size_t kMostListedFiles = 25000;
// Table and procedure names longer than this (a three-part SQL name of 128-character parts,
// quoted, stays well below it) are no names anyone wrote by hand and become no elements.
inline constexpr std::size_t kLongestTableName = 1000;
inline constexpr std::uintmax_t kLargestScannedFile = 1'000'000;

[[nodiscard]] model::CoreResult<RepoScan> walk_repository(const RepoOptions& options,
                                                          const code::ProgressReport& progress);

// What the listing passed over that the user would miss: the scan names them rather than leave
// their tables and endpoints out without a word.
struct ListingSkips {
    // Entries that are no files: a named pipe, a device, a socket, or a link to one.
    std::vector<std::filesystem::path> no_files;
    // Files over the cap, with their size.
    std::vector<std::pair<std::filesystem::path, std::uintmax_t>> too_large;
    // Folders it could not list, and entries it could not look at, with the system's answer.
    std::vector<std::pair<std::filesystem::path, std::error_code>> unlisted_folders;
    std::vector<std::pair<std::filesystem::path, std::error_code>> unreadable;
};

// Depth first, entries of each folder in name order, links and hidden, dependency and build
// folders skipped, files over 1 000 000 bytes left out, at most 25 000 files. What it passes
// over for what it is, its size or the system's refusal goes to `skips` when it is given.
void list_repository_files(const std::filesystem::path& folder, std::vector<std::filesystem::path>& listing,
                           ListingSkips* skips = nullptr);

[[nodiscard]] bool is_ignored_repository_file(std::string_view relative_path);

} // namespace quav::core::repo
