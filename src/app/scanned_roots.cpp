/*
 * Keeps the list in a text file that is read anew on each call, so nothing is cached between
 * calls. Adding a folder resolves it, looks for its line and rewrites the whole file; asking about
 * one only reads and compares.
 */
#include "app/scanned_roots.hpp"

#include "app/data_folders.hpp"
#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/try.hpp"

#include <sstream>

namespace quav::app {
namespace {

using core::model::CoreError;
using core::model::CoreResult;

constexpr std::uint64_t kListLimit = 16 << 20;

CoreResult<std::filesystem::path> list_path() {
    auto folder = TRY(local_data_dir());
    return folder / "scanned-roots.txt";
}

// Compares whole lines, so an entry "/srv/app" admits neither "/srv" nor "/srv/app2".
bool listed(const std::string& list, const std::string& line) {
    std::istringstream lines(list);
    for (std::string entry; std::getline(lines, entry);) {
        if (entry == line) return true;
    }
    return false;
}

} // namespace

CoreResult<void> remember_scanned_root(const std::filesystem::path& folder) {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(folder, error);
    if (error) return std::unexpected(CoreError::io(error));
    const auto path = TRY(list_path());
    std::string list = base::read_whole_file(path, kListLimit).value_or(std::string{});
    // A path holding a line break cannot be told apart from two entries: such a folder is
    // simply never shown.
    if (canonical.native().find('\n') != std::string::npos) return {};
    if (listed(list, canonical.native())) return {};
    // A failure here is not returned; the outcome is decided by the write below.
    std::filesystem::create_directories(path.parent_path(), error);
    list += canonical.native() + "\n";
    if (auto written = base::replace_file(path, list); !written) return std::unexpected(CoreError::io(written.error()));
    return {};
}

// The path is compared byte for byte and not resolved here, so the caller must pass the canonical
// form. A list that cannot be located or read answers false.
bool is_scanned_root(const std::filesystem::path& canonical_folder) {
    const auto path = list_path();
    if (!path) return false;
    const auto list = base::read_whole_file(*path, kListLimit);
    return list && listed(*list, canonical_folder.native());
}

} // namespace quav::app
