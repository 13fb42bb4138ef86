#include "core/iac/iac_files.hpp"

#include "base/file_read.hpp"
#include "base/text_encoding.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_lossy.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace quav::core::iac {
namespace {

namespace fs = std::filesystem;

// Past this many files the walk enters no further folders.
constexpr std::size_t kFileBound = 4999;
// A state file of tens of thousands of resources is some hundreds of megabytes.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

bool wanted(const fs::path& file, std::span<const std::string_view> extensions) {
    const std::string name = base::to_lower(iac_file_name(file));
    return std::ranges::any_of(extensions, [&](std::string_view extension) { return name.ends_with(extension); });
}

} // namespace

std::string iac_file_name(const fs::path& path) { return base::utf8_lossy(path.filename().string()); }

model::CoreResult<std::vector<fs::path>> collect_iac_files(std::string_view path,
                                                           std::span<const std::string_view> extensions,
                                                           std::vector<fs::path>* no_files) {
    const fs::path root{std::string(base::trim_white_space(path))};
    std::error_code error;
    if (fs::is_regular_file(root, error)) return std::vector<fs::path>{root};
    if (!fs::is_directory(root, error)) {
        // A named pipe would wait for a writer, a device never end: say what it is and read nothing.
        const std::string_view kind = base::irregular_file_kind(root);
        if (!kind.empty())
            return std::unexpected(model::CoreError::input(fmt::format("\u201c{}\u201d is {}, not a file or folder: it was not read",
                                                                       base::utf8_lossy(root.string()), kind)));
        return std::unexpected(model::CoreError::input(
            fmt::format("\u201c{}\u201d is not a file or folder", base::utf8_lossy(root.string()))));
    }

    std::vector<fs::path> files;
    std::vector<fs::path> folders{root};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        fs::directory_iterator entries(folder, error);
        if (error) return std::unexpected(model::CoreError::unreachable(error.message()));
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            if (error) return std::unexpected(model::CoreError::unreachable(error.message()));
            const fs::directory_entry& entry = *entries;
            std::error_code entry_error;
            const fs::file_status own = entry.symlink_status(entry_error);
            if (entry_error) continue;
            if (fs::is_directory(own)) {
                const std::string name = iac_file_name(entry.path());
                if (name.starts_with('.') || name == "node_modules" || files.size() > kFileBound) continue;
                folders.push_back(entry.path());
                continue;
            }
            // A link is taken when it leads to a file, never followed into a folder.
            const fs::file_status target = fs::is_symlink(own) ? entry.status(entry_error) : own;
            if (entry_error || !wanted(entry.path(), extensions)) continue;
            if (fs::is_regular_file(target)) {
                files.push_back(entry.path());
            } else if (no_files != nullptr && !fs::is_directory(target)) {
                // Not read, but named: a folder of them answered as if it held no file of its kind.
                no_files->push_back(entry.path());
            }
        }
    }
    std::ranges::sort(files);
    return files;
}

std::string iac_no_files_note(std::string_view path, const std::vector<fs::path>& no_files, std::string_view kind,
                              std::string_view kinds) {
    std::vector<fs::path> sorted = no_files;
    std::ranges::sort(sorted);
    const fs::path root{std::string(base::trim_white_space(path))};
    return base::no_files_note(sorted, kind, kinds, [&](const fs::path& file) {
        return base::utf8_lossy(file.lexically_relative(root).generic_string());
    });
}

model::CoreResult<std::optional<std::string>> read_iac_text(const fs::path& path, std::vector<std::string>& notes) {
    auto text = base::read_whole_file(path, kMaxFileBytes);
    // Named as the file it is: the text of a failed read once came out as "could not reach the
    // server", as if a service had been asked.
    if (!text) return std::unexpected(model::CoreError::invalid(base::file_read_refusal(path, text.error(), kMaxFileBytes)));
    if (const auto at = base::first_invalid_utf8(*text)) {
        notes.push_back(fmt::format("Skipped {}: it is not UTF-8 text ({} is no UTF-8 character).",
                                    base::utf8_lossy(path.string()), base::not_utf8_place(*text, *at)));
        return std::optional<std::string>();
    }
    return std::optional<std::string>(std::move(*text));
}

} // namespace quav::core::iac
