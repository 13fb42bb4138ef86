/*
 * Walks a folder recursively and appends the source files worth parsing to the caller's list,
 * deciding by entry type, name, path and size. Each folder is read completely and sorted before
 * its entries are handled, which makes the result independent of the order in which the file
 * system lists them. Names exist in two forms: the raw bytes open and stat entries, while text
 * made valid UTF-8 serves for the rules and messages. The other functions supply the path form,
 * the test-file rule and the notes about files passed over.
 */
#include "core/code/source_collection.hpp"

#include "base/file_read.hpp"
#include "base/text_encoding.hpp"
#include "base/unicode_text.hpp"
#include "core/code/language.hpp"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quav::core::code {
namespace {

// Compared with a folder's whole name and with case, so "build" is left out and "Build" is walked.
// The array's size has to follow the list: one name more than it says does not compile.
constexpr std::array<std::string_view, 24> kSkippedFolders{
    "bin",           "obj",     "dist",       "target", "build",       "out",         "node_modules",  "vendor",
    "site-packages", "venv",    ".venv",      "env",    "__pycache__", ".mypy_cache", ".pytest_cache", "coverage",
    ".next",         ".gradle", ".terraform", ".git",   ".idea",       ".vs",         ".vscode",       "migrations",
};

// Text of a name with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each step moves on by the length the decoder reports, for invalid sequences too, so
    // "y\xff.py" becomes "y", one U+FFFD and ".py".
    for (std::size_t at = 0; at < bytes.size();) {
        const auto decoded = base::decode_char(bytes, at);
        if (decoded.code == base::kInvalidByte) out += "\xEF\xBF\xBD";
        else out.append(bytes.substr(at, decoded.length));
        at += decoded.length;
    }
    return out;
}

// A copy of what the listing says about one entry. DT_UNKNOWN means that the file system gave no
// type and kind_of has to ask.
struct Entry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

enum class EntryKind { folder, file, other };

// Asks the file system for the type of an entry the listing left untyped. An entry that cannot be
// examined, for instance because it has been deleted since, counts as `other` and is not
// collected.
EntryKind kind_of(int folder_descriptor, const Entry& entry) {
    // lstat, never stat: a link reports itself, not what it points at.
    struct stat facts{};
    if (::fstatat(folder_descriptor, entry.name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::other;
    if (S_ISDIR(facts.st_mode)) return EntryKind::folder;
    if (S_ISREG(facts.st_mode)) return EntryKind::file;
    return EntryKind::other;
}

} // namespace

// Checks each part of the path against the folder names, then the last part against the file name
// patterns. "src/Cart.spec.ts" has no test folder but holds ".spec.", so it counts.
bool is_test_path(std::string_view relative_path) {
    const std::string lowered = base::to_lower(relative_path);
    // `rest`, `part` and `last` are views into `lowered`, which therefore has to live until the
    // return.
    std::string_view rest = lowered;
    std::string_view last;
    while (true) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "test" || part == "tests" || part == "spec" || part == "testdata" || part == "__tests__")
            return true;
        if (slash == std::string_view::npos) {
            last = part;
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    // The two endings need no word boundary before them: "latest.java" and "contests.cs" count as
    // tests, while "FooTest.kt" does not, as Kotlin has no such ending here.
    return last.starts_with("test_") || last.find("_test.") != std::string_view::npos ||
           last.find(".test.") != std::string_view::npos || last.find(".spec.") != std::string_view::npos ||
           last.ends_with("tests.cs") || last.ends_with("test.java");
}

std::string relative_slash_path(const std::filesystem::path& root, const std::filesystem::path& path) {
    const std::string& root_text = root.native();
    const std::string& path_text = path.native();
    std::string_view relative = path_text;
    if (path_text == root_text) return {};
    std::string_view base = root_text;
    while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
    // The character after the root must be a slash, or "/a/bc/d.py" would pass as lying below
    // "/a/b". The root "/" already ends in its slash, hence one character is dropped for it and
    // size + 1 for others: for "/a/b" five, which leaves "c/d.py" of "/a/b/c/d.py".
    if (path_text.size() > base.size() && std::string_view(path_text).starts_with(base) &&
        (path_text[base.size()] == '/' || base == "/")) {
        relative = std::string_view(path_text).substr(base == "/" ? 1 : base.size() + 1);
    }
    // The result is for rules and messages, not for opening files: a replaced byte or a backslash
    // turned into "/" may no longer name the entry on disk.
    std::string out = valid_text(relative);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// The kind is empty for an ordinary file, and a folder is taken out because it is not something
// that merely looks like a file.
bool is_no_file(const std::filesystem::path& path) {
    const std::string_view kind = base::irregular_file_kind(path);
    return !kind.empty() && kind != "a folder";
}

std::string no_files_note(const std::filesystem::path& root, const std::vector<std::filesystem::path>& no_files) {
    return base::no_files_note(no_files, "source file", "source files",
                               [&](const std::filesystem::path& file) { return relative_slash_path(root, file); });
}

std::optional<std::string> not_utf8_note(std::string_view relative, std::string_view text) {
    // The offset of the first bad byte; its line and column are worked out only when there is one
    // to report.
    const auto at = base::first_invalid_utf8(text);
    if (!at) return std::nullopt;
    return "Skipped " + std::string(relative) + " (not UTF-8 text: " + base::not_utf8_place(text, *at) +
           " is no UTF-8 character).";
}

void collect_source_files(const std::filesystem::path& root, const std::filesystem::path& folder,
                          std::vector<std::filesystem::path>& files, const ScanOptions& options,
                          std::vector<std::string>& skipped, std::vector<std::filesystem::path>* no_files) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    std::vector<Entry> entries;
    // Name and type are copied at once, because the next readdir may overwrite the record it
    // returned.
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back(Entry{.name = std::string(name), .type = entry->d_type});
    }
    // Byte order of the names: std::string compares as unsigned bytes, a prefix first.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // The descriptor belongs to `listing`, so the folder stays open until the loop is done. During
    // the recursion one folder is open for each level of depth.
    const int descriptor = ::dirfd(listing);

    for (const auto& entry : entries) {
        // The valid text is for comparing only. The path and the fstatat calls use entry.name,
        // since a name with replaced bytes would not be found on disk.
        const std::string name = valid_text(entry.name);
        // The listing types most entries; a file system that does not costs one lstat more.
        // Links (to folders and to files alike), pipes, sockets and devices are never entered
        // or read.
        EntryKind kind = EntryKind::other;
        if (entry.type == DT_DIR) kind = EntryKind::folder;
        else if (entry.type == DT_REG) kind = EntryKind::file;
        else if (entry.type == DT_UNKNOWN) kind = kind_of(descriptor, entry);
        const auto path = folder / entry.name;
        if (kind == EntryKind::folder) {
            if (name.starts_with('.') ||
                std::find(kSkippedFolders.begin(), kSkippedFolders.end(), name) != kSkippedFolders.end()) {
                continue;
            }
            // Recursing in the middle of the sorted loop puts a folder's files at the folder's own
            // place: "Main.py", "app/models.py", "utils.py".
            collect_source_files(root, path, files, options, skipped, no_files);
            continue;
        }
        if (kind != EntryKind::file) {
            // Not read, as before, but named: a folder of pipes answered "no supported source files".
            if (no_files != nullptr && language_from_extension(name) != Language::none && is_no_file(path))
                no_files->push_back(path);
            continue;
        }
        if (language_from_extension(name) == Language::none) continue;
        if (name.ends_with(".min.js") || name.ends_with(".d.ts")) continue;
        // The path below the root is tested, so a root that itself lies in a folder named "tests"
        // does not lose all its files. As this comes before the size check, a large test file left
        // out here gives no message.
        if (options.skip_tests && is_test_path(relative_slash_path(root, path))) continue;
        // The size of the entry itself (lstat): a file replaced by a link since the listing was
        // read reports the link, and is then left out.
        struct stat facts{};
        if (::fstatat(descriptor, entry.name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(facts.st_mode)) {
            continue;
        }
        // The limit itself is still accepted: 524288 bytes pass, 524289 are reported.
        if (static_cast<std::uintmax_t>(facts.st_size) > kLargestSourceFile) {
            skipped.push_back("Skipped " + relative_slash_path(root, path) +
                              " (larger than 512 KB, probably generated).");
            continue;
        }
        files.push_back(path);
    }
    ::closedir(listing);
}

} // namespace quav::core::code
