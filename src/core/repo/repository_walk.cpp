/*
 * Walks a repository folder and gathers what its projects and source files mention into a
 * RepoScan. The folder is first listed into a sorted, capped list; one pass over that list finds
 * the projects by their manifests, and a second scans the source files and gives each file's
 * findings to the innermost project around it. The projects must be complete and sorted before the
 * second pass starts, because scan.files is matched to scan.projects by position. Trouble with
 * single files or folders does not end the walk but is gathered on the way and told in scan.notes.
 */
#include "core/repo/repository_walk.hpp"

#include "base/file_read.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_lossy.hpp"
#include "core/code/source_collection.hpp"
#include "core/repo/project_manifest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>

namespace quav::core::repo {

// The pointer carries no value; its type alone picks this overload. The description is built on
// the first call and shared from then on, so the returned reference stays valid.
const base::json::RecordDesc& json_record(const RepoOptions*) {
    namespace json = base::json;
    static const json::RecordDesc desc = json::make_record(
        "RepoOptions", {json::field<&RepoOptions::path>("path", json::Need::required),
                        json::field<&RepoOptions::name>("name", json::Need::optional),
                        json::field<&RepoOptions::create_views>("create_views", json::Need::defaulted)});
    return desc;
}

namespace {

namespace fs = std::filesystem;

// Compared with lower-cased folder names, so entries must be in lower case: "Bin" is skipped
// through "bin". Folders starting with a dot are skipped by their own rule and need no entry.
// These folders are not entered at all, so manifests inside them are not found either.
constexpr std::array<std::string_view, 12> kSkippedFolders{"bin",      "obj",      "out",         "dist",
                                                           "venv",     "build",    "target",      "vendor",
                                                           "packages", "coverage", "__pycache__", "node_modules"};

// Unlike the skipped folders, one without a leading dot is still listed here, and a manifest
// inside it can still make a project; only its source files go unread.
constexpr std::array<std::string_view, 7> kIgnoredFolders{"doc",          "docs",          ".github",      ".gitlab",
                                                          ".azuredevops", ".devcontainer", "documentation"};

// Keeps these files from being scanned as sources. The manifest pass does not ask this list, so a
// name here that is also a manifest candidate is still read for its project.
constexpr std::array<std::string_view, 24> kIgnoredFiles{"go.sum",
                                                         "pom.xml",
                                                         "tox.ini",
                                                         "setup.py",
                                                         "setup.cfg",
                                                         "yarn.lock",
                                                         "cargo.toml",
                                                         "cargo.lock",
                                                         "mkdocs.yml",
                                                         "codecov.yml",
                                                         "package.json",
                                                         "gemfile.lock",
                                                         "composer.json",
                                                         "composer.lock",
                                                         "renovate.json",
                                                         ".editorconfig",
                                                         "pyproject.toml",
                                                         "pnpm-lock.yaml",
                                                         ".gitlab-ci.yml",
                                                         ".readthedocs.yml",
                                                         "package-lock.json",
                                                         ".readthedocs.yaml",
                                                         "azure-pipelines.yml",
                                                         ".pre-commit-config.yaml"};

// The match is exact, so callers lower-case the word first.
template <std::size_t N>
bool listed(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::ranges::find(words, word) != words.end();
}

// The file's text when it is UTF-8. A file holding a byte of another encoding is passed over and,
// with `notes`, named there with the byte's place, as the code scan names it: it was left out
// without a word, and its tables and endpoints with it.
std::optional<std::string> read_text(const fs::path& file, std::string_view relative, std::vector<std::string>* notes,
                                     std::vector<base::PassedOver>* unread) {
    // Both failures return nullopt and the caller merely goes on to the next file; the reason
    // travels through `unread` or `notes`. A null pointer for either keeps that reason quiet.
    auto bytes = base::read_whole_file(file, kLargestScannedFile);
    if (!bytes) {
        // Listed as a file moments ago: one that can no longer be read (its permissions, a file
        // that grew past the cap) would have taken its tables and endpoints with it unnamed.
        if (unread != nullptr)
            unread->push_back(
                {std::string(relative), base::file_read_reason(file, bytes.error(), kLargestScannedFile)});
        return std::nullopt;
    }
    if (auto note = code::not_utf8_note(relative, *bytes)) {
        if (notes != nullptr) notes->push_back(std::move(*note));
        return std::nullopt;
    }
    // What is returned is the content of `bytes`, not `bytes` itself, so without the move the
    // whole text would be copied.
    return std::move(*bytes);
}

// Whether the scan would have read the file, had the listing kept it: a source file or a
// project manifest by its name. Only those are worth a note.
bool would_read(const fs::path& root, const fs::path& file) {
    // The ignore rule applies to the source half only, as in the walk itself: an ignored file that
    // is a manifest candidate would still have been read.
    const std::string rel = code::relative_slash_path(root, file);
    return (scan::language_of_path(rel) && !is_ignored_repository_file(rel)) ||
           is_manifest_candidate(base::to_lower(base::utf8_lossy(file.filename().native())));
}

// The listing's refusals by the system, each named below the root (the root itself by its path).
std::vector<base::PassedOver> refused_entries(const fs::path& root,
                                              const std::vector<std::pair<fs::path, std::error_code>>& refused) {
    std::vector<base::PassedOver> entries;
    for (const auto& [path, error] : refused) {
        std::string name = code::relative_slash_path(root, path);
        entries.push_back({name.empty() ? base::utf8_lossy(path.native()) : std::move(name), error.message()});
    }
    return entries;
}

// Takes out the table and procedure names no real identifier reaches; how many it took out.
std::size_t drop_overlong_names(scan::SourceScan& findings) {
    // Counts entries, not distinct names: one overlong name that is both a source and a target
    // counts as two.
    std::size_t dropped = 0;
    const auto overlong = [&](const std::string& name) {
        const bool too_long = name.size() > kLongestTableName;
        dropped += too_long ? 1 : 0;
        return too_long;
    };
    for (auto* names : {&findings.lineage.sources, &findings.lineage.targets, &findings.lineage.calls,
                        &findings.entity_tables})
        std::erase_if(*names, overlong);
    std::erase_if(findings.endpoint_tables, [&](const scan::EndpointTable& table) { return overlong(table.table); });
    // The line places of the names go too, so that none is left for a name taken out above. They
    // are not counted, since the lists already were.
    std::erase_if(findings.lines, [](const auto& entry) { return entry.first.size() > kLongestTableName; });
    return dropped;
}

} // namespace

// Goes depth first and appends to one listing shared by the whole recursion. `skips` may be null,
// and then what is passed over goes unrecorded.
void list_repository_files(const fs::path& folder, std::vector<fs::path>& listing, ListingSkips* skips) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        if (skips != nullptr) skips->unlisted_folders.emplace_back(folder, error);
        return;
    }
    // Sorted by name, so that which of two manifests in one folder wins, and the order of files,
    // do not depend on the file system's listing order.
    std::vector<fs::directory_entry> sorted;
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
        if (error) {
            if (skips != nullptr) skips->unlisted_folders.emplace_back(folder, error);
            break;
        }
        sorted.push_back(*it);
    }
    // The comparison is on the native name as stored, so upper and lower case sort apart. Files
    // and folders are sorted together, and a folder's files land in the listing at the folder's
    // place.
    std::ranges::sort(sorted, {}, [](const fs::directory_entry& entry) { return entry.path().filename().native(); });
    for (const auto& entry : sorted) {
        // The cap counts the files of the whole walk, not of one folder. Once it is reached, each
        // calling level stops at its own next entry.
        if (listing.size() >= kMostListedFiles) return;
        // Asks about the entry itself and not what a link points to. Following links could lead
        // out of the repository or round in a circle.
        const auto status = entry.symlink_status(error);
        if (error) {
            if (skips != nullptr) skips->unreadable.emplace_back(entry.path(), error);
            continue;
        }
        if (fs::is_symlink(status) || !(fs::is_directory(status) || fs::is_regular_file(status))) {
            if (skips != nullptr && code::is_no_file(entry.path())) skips->no_files.push_back(entry.path());
            continue;
        }
        const std::string name = base::to_lower(base::utf8_lossy(entry.path().filename().native()));
        if (fs::is_directory(status)) {
            // The dot rule is for folders only; a file such as .editorconfig still reaches the
            // listing.
            if (name.starts_with('.') || listed(name, kSkippedFolders)) continue;
            list_repository_files(entry.path(), listing, skips);
            continue;
        }
        const auto size = entry.file_size(error);
        if (error) {
            if (skips != nullptr) skips->unreadable.emplace_back(entry.path(), error);
            continue;
        }
        // A file of exactly the limit is kept. Checking here spares opening the larger ones.
        if (size > kLargestScannedFile) {
            if (skips != nullptr) skips->too_large.emplace_back(entry.path(), size);
            continue;
        }
        listing.push_back(entry.path());
    }
}

// Tests each folder of the path and then the file name. For "src/Docs/a.sql" the lowered "src" is
// not listed, "docs" is, and the answer is true. What is left after the last slash is compared
// with the file names only, so a file called "docs" is not ignored.
bool is_ignored_repository_file(std::string_view relative_path) {
    const std::string lowered = base::to_lower(relative_path);
    // A view into `lowered`, which must therefore stay alive and unchanged while the loop shortens
    // the view.
    std::string_view rest = lowered;
    while (true) {
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) break;
        if (listed(rest.substr(0, slash), kIgnoredFolders)) return true;
        rest.remove_prefix(slash + 1);
    }
    return listed(rest, kIgnoredFiles) || rest.ends_with(".lock");
}

model::CoreResult<RepoScan> walk_repository(const RepoOptions& options, const code::ProgressReport& progress) {
    const std::string trimmed(base::trim_white_space(options.path));
    const fs::path root(trimmed);
    std::error_code error;
    // The one refusal that ends the walk; whatever goes wrong after it becomes a note, and a scan
    // is returned.
    if (!fs::is_directory(root, error)) return std::unexpected(model::CoreError::input(base::not_a_folder_refusal(root)));

    RepoScan scan;
    // A name of white space alone counts as none. Any other is taken as given, without trimming.
    if (options.name && !base::trim_white_space(*options.name).empty()) scan.name = *options.name;
    else {
        // A path with a trailing slash has no file name of its own: "/work/shop/" takes "shop"
        // from its parent path. The file system root has no name either way and falls back to
        // "repository".
        const fs::path normal = root.lexically_normal();
        std::string own =
            base::utf8_lossy((normal.has_filename() ? normal.filename() : normal.parent_path().filename()).native());
        scan.name = own.empty() ? "repository" : own;
    }

    if (progress) progress("Listing files\u2026");
    std::vector<fs::path> listing;
    ListingSkips skips;
    list_repository_files(root, listing, &skips);
    if (listing.size() >= kMostListedFiles)
        scan.notes.push_back("Stopped listing at " + std::to_string(kMostListedFiles) + " files.");
    // Named, each cause in one line, where only those it would have read are worth a word: a
    // large SQL file, a folder closed to the user or a pipe took their tables with them silently.
    std::erase_if(skips.no_files, [&](const fs::path& file) { return !would_read(root, file); });
    if (std::string passed_over = code::no_files_note(root, skips.no_files); !passed_over.empty())
        scan.notes.push_back(std::move(passed_over));
    std::vector<base::PassedOver> too_large;
    for (const auto& [file, size] : skips.too_large) {
        if (!would_read(root, file)) continue;
        too_large.push_back({code::relative_slash_path(root, file), base::too_large_reason(size, kLargestScannedFile)});
    }
    const auto note = [&scan](std::span<const base::PassedOver> entries, std::string_view kind,
                              std::string_view kinds) {
        if (std::string passed_over = base::passed_over_note(entries, kind, kinds); !passed_over.empty())
            scan.notes.push_back(std::move(passed_over));
    };
    note(too_large, "source file too large to scan", "source files too large to scan");
    // Not filtered by would_read as the files are, since what a closed folder holds is unknown.
    note(refused_entries(root, skips.unlisted_folders), "folder that could not be listed",
         "folders that could not be listed");
    std::erase_if(skips.unreadable, [&](const auto& entry) { return !would_read(root, entry.first); });
    // Begins with the entries the listing could not examine and grows through both passes below,
    // which is why its note is written only at the end.
    std::vector<base::PassedOver> unread = refused_entries(root, skips.unreadable);

    // The first pass looks at manifests alone. Owners are chosen by comparing with all projects,
    // so no source can be assigned before this loop is done.
    for (const auto& file : listing) {
        const std::string lower_name = base::to_lower(base::utf8_lossy(file.filename().native()));
        if (!is_manifest_candidate(lower_name)) continue;
        // A manifest the file loop below reads as a source too is named there, once.
        const std::string rel = code::relative_slash_path(root, file);
        const bool read_again = scan::language_of_path(rel) && !is_ignored_repository_file(rel);
        const auto text = read_text(file, rel, read_again ? nullptr : &scan.notes, read_again ? nullptr : &unread);
        if (!text) continue;
        auto project = recognise_manifest(base::utf8_lossy(file.native()), *text);
        if (!project) continue;
        if (!project->not_read.empty())
            scan.notes.push_back(fmt::format("Read {} as a {} project named after its folder: {}.", rel,
                                             project->technology, project->not_read));
        const fs::path parent = file.has_parent_path() ? file.parent_path() : root;
        std::string folder = code::relative_slash_path(root, parent);
        // The root folder is written as the empty string throughout; a "." would match no file
        // path when owners are looked up.
        if (folder == ".") folder.clear();
        // One project for each folder: the first recognised manifest in listing order wins, and
        // the sorted listing makes that the same one on each run.
        if (std::ranges::any_of(scan.projects, [&](const RepoProject& known) { return known.folder == folder; }))
            continue;
        // A manifest that names no project is named after its folder; the root folder may be a
        // cache folder of the program's own, and its name is the repository's. A name the
        // manifest gives stays, also when it reads like the folder's.
        if (folder.empty() && project->named_after_folder) project->name = scan.name;
        scan.projects.push_back({std::move(folder), std::move(project->name), std::move(project->technology)});
    }
    // Longest folder first, so that the first match in the owner search is the innermost:
    // "services/api" comes before "services", and the root's empty folder last. Length is enough,
    // because the folders that contain one file are prefixes of each other.
    std::ranges::stable_sort(scan.projects, std::greater<>{}, [](const RepoProject& p) { return p.folder.size(); });
    // One list of files for each project, at the same position. This has to follow the sort, which
    // would otherwise break the pairing.
    scan.files.resize(scan.projects.size());

    std::optional<std::size_t> catch_all;
    for (std::size_t position = 0; position < listing.size(); ++position) {
        const std::string rel = code::relative_slash_path(root, listing[position]);
        const auto language = scan::language_of_path(rel);
        if (!language || is_ignored_repository_file(rel)) continue;
        // The numbers are places in the listing, not counts of files read, so files that are no
        // source move them on too: place 200 is reported as 201.
        if (position % 200 == 0 && progress)
            progress("Reading " + std::to_string(position + 1) + " of " + std::to_string(listing.size()) +
                     " files\u2026");
        const auto text = read_text(listing[position], rel, &scan.notes, &unread);
        if (!text) continue;
        // Counts each source file whose text was read, also one that turns out to hold no
        // findings.
        ++scan.files_read;
        auto findings = scan::scan_source(rel, *text, *language);
        if (findings.unreadable_cells > 0)
            scan.notes.push_back(fmt::format("Skipped {} cell{} of {} whose cell_type or source is of a kind "
                                             "no notebook has.",
                                             findings.unreadable_cells, findings.unreadable_cells == 1 ? "" : "s", rel));
        // Comes before the has_findings check, so that a file with nothing but overlong names is
        // judged by what is left of it.
        if (const std::size_t dropped = drop_overlong_names(findings); dropped > 0)
            scan.notes.push_back(fmt::format("Left out {} name{} longer than {} characters in {}.", dropped,
                                             dropped == 1 ? "" : "s", kLongestTableName, rel));
        if (!findings.has_findings()) continue;
        std::optional<std::size_t> owner;
        for (std::size_t i = 0; i < scan.projects.size() && !owner; ++i) {
            if (catch_all && i == *catch_all) continue;
            const auto& folder = scan.projects[i].folder;
            // The character after the folder must be a slash: "api" owns "api/a.py" but not
            // "api-tests/a.py". The size check comes first, so that the index stays within the
            // path. An empty folder owns whatever reached it, so a root project leaves nothing for
            // the catch-all.
            if (folder.empty() || (rel.size() > folder.size() && rel.starts_with(folder) && rel[folder.size()] == '/'))
                owner = i;
        }
        if (!owner) {
            // Made only when a first file with findings has no owner. It is appended after the
            // sort, so the positions of the other projects do not move, and its file list is added
            // along with it to keep both vectors the same length.
            if (!catch_all) {
                catch_all = scan.projects.size();
                scan.projects.push_back({"", scan.name, "Repository files"});
                scan.files.emplace_back();
            }
            owner = catch_all;
        }
        // Files join their project in listing order, which keeps the result the same from run to
        // run.
        scan.files[*owner].push_back({rel, std::move(findings)});
    }
    note(unread, "source file that could not be read", "source files that could not be read");
    return scan;
}

} // namespace quav::core::repo
