/*
 * Turns scan options into a checked folder, a scan name and the text of the source files under it,
 * along with messages about what was left out. The folder check comes first and ends the call with
 * an error. Collection then fills the path list, the file limit cuts it, and the reading loop
 * drops single files with a message instead of failing the scan. A result without files is refused
 * at the end.
 */
#include "core/code/scan_preparation.hpp"

#include "base/file_read.hpp"
#include "base/unicode_text.hpp"
#include "core/code/source_collection.hpp"

namespace quav::core::code {
namespace {

constexpr std::string_view kNoSources =
    "no supported source files found (Python, JavaScript, TypeScript, C#, Java, Go, Rust, Lua, Luau, C, C++, PHP, "
    "Ruby, Kotlin, Scala, Swift or R)";

} // namespace

model::CoreResult<PreparedScan> prepare_code_scan(const ScanOptions& options, const ProgressReport& progress) {
    PreparedScan scan;
    const std::string trimmed(base::trim_white_space(options.path));
    scan.root = trimmed;
    std::error_code error;
    // With an error_code the check does not throw: a missing or unreachable path yields false and
    // is refused like a file.
    if (!std::filesystem::is_directory(scan.root, error))
        return std::unexpected(model::CoreError::invalid(base::not_a_folder_refusal(scan.root)));

    if (options.name && !base::trim_white_space(*options.name).empty()) scan.name = *options.name;
    else {
        std::filesystem::path folder = scan.root;
        // A trailing slash leaves no last component: "/srv/shop/" becomes "/srv/shop" and gives
        // "shop". The root "/" still gives an empty name, hence the fallback below.
        if (!folder.has_filename()) folder = folder.parent_path();
        scan.name = folder.filename().string();
        if (scan.name.empty()) scan.name = "Code";
    }

    progress("Finding source files…");
    std::vector<std::filesystem::path> paths;
    std::vector<std::filesystem::path> no_files;
    collect_source_files(scan.root, scan.root, paths, options, scan.skipped, &no_files);
    const std::string passed_over = no_files_note(scan.root, no_files);
    if (!passed_over.empty()) scan.skipped.push_back(passed_over);
    if (paths.size() > options.max_files) {
        scan.skipped.push_back("Read the first " + std::to_string(options.max_files) + " of " +
                               std::to_string(paths.size()) + " source files (raise the limit to read more).");
        // The cut comes before reading, so a file that then proves unreadable has still used up a
        // place in the limit.
        paths.resize(options.max_files);
    }
    for (const auto& path : paths) {
        const std::string relative = relative_slash_path(scan.root, path);
        // Collection already left out anything over 512 KB; a file that grew since is no source.
        auto text = base::read_whole_file(path, kLargestSourceFile);
        if (!text) {
            scan.skipped.push_back("Skipped " + relative + " (" + base::file_read_reason(path, text.error()) + ").");
            continue;
        }
        if (auto note = not_utf8_note(relative, *text)) {
            scan.skipped.push_back(std::move(*note));
            continue;
        }
        scan.files.push_back(SourceFile{.path = relative, .text = std::move(*text)});
    }
    if (scan.files.empty())
        return std::unexpected(model::CoreError::invalid(passed_over.empty() ? std::string(kNoSources)
                                                                             : std::string(kNoSources) + ". " + passed_over));
    return scan;
}

} // namespace quav::core::code
