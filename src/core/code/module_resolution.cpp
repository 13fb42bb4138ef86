/*
 * Turns import texts into positions in the file list by building candidate paths and looking them
 * up in an index of path tails. The constructor fills the index and the directory map once; after
 * that the resolver only reads. resolve_module_path picks the rule of the importing file's
 * language, which orders its candidates from most to least specific, and some languages fall back
 * to a search by package or directory. resolve_file_imports runs it for each import of a file and
 * merges the answers. An import that matches nothing gives an empty list, not an error.
 */
#include "core/code/module_resolution.hpp"

#include "core/code/code_text.hpp"

#include <algorithm>
#include <set>

namespace quav::core::code {
namespace {

// Bounds files_in_namespace, which serves C# imports and the Java fallback; package_files_defining
// has no such bound.
constexpr std::size_t kNamespaceFileLimit = 50;

std::string_view directory_of(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// The pieces are views into text. Empty pieces are kept, so "a//b" gives "a", "", "b" and an empty
// text gives one empty piece. The separator must not be empty, or begin would never advance.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (true) {
        const auto at = text.find(separator, begin);
        pieces.push_back(text.substr(begin, at == std::string_view::npos ? text.npos : at - begin));
        if (at == std::string_view::npos) return pieces;
        begin = at + separator.size();
    }
}

// first + count must not exceed the number of pieces, as nothing is checked here. With "a", "b",
// "c", first 1 and count 2, the result is "b/c".
std::string join(const std::vector<std::string_view>& pieces, std::size_t first, std::size_t count,
                 std::string_view separator) {
    std::string out;
    for (std::size_t i = first; i < first + count; ++i) {
        if (i != first) out += separator;
        out += pieces[i];
    }
    return out;
}

std::string dots_to_slashes(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '.', '/');
    return out;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

} // namespace

// For directory "a/b" and relative "../c/./d.py" the stack goes a, b; then a; then a, c, d.py,
// giving "a/c/d.py". A ".." on an empty stack is ignored. Only the relative part has its dots
// interpreted; the directory is taken as already normalised.
std::string join_relative_path(std::string_view directory, std::string_view relative) {
    std::vector<std::string_view> segments;
    for (const auto piece : split(directory, "/")) {
        if (!piece.empty()) segments.push_back(piece);
    }
    for (const auto piece : split(relative, "/")) {
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (!segments.empty()) segments.pop_back();
            continue;
        }
        segments.push_back(piece);
    }
    return join(segments, 0, segments.size(), "/");
}

// "src/app/util.py" is entered as itself, "app/util.py" and "util.py", so one exact look-up
// answers what would be a suffix comparison. The keys of both maps are views into the paths of the
// borrowed files, so changing a path or reallocating the vector would leave them dangling.
ModuleResolver::ModuleResolver(const std::vector<ModuleFile>& files) : files_(files) {
    for (std::uint64_t position = 0; position < files.size(); ++position) {
        const std::string_view path = files[position].path;
        // emplace keeps the earliest file for a tail, which is what the linear search would find.
        earliest_by_tail_.emplace(path, position);
        for (auto slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
            earliest_by_tail_.emplace(path.substr(slash + 1), position);
        }
        files_by_directory_[directory_of(path)].push_back(position);
    }
}

// The indexed tails are compared exactly, so a leading "./" must go first. This matters for
// callers that pass the import text unnormalised, such as a C include containing a slash.
std::optional<std::uint64_t> ModuleResolver::first_match(std::string_view candidate) const {
    while (starts_with(candidate, "./")) candidate.remove_prefix(2);
    const auto found = earliest_by_tail_.find(candidate);
    if (found == earliest_by_tail_.end()) return std::nullopt;
    return found->second;
}

// Candidate order outranks file order: a later candidate is not tried once an earlier one has
// matched, even if it would find an earlier file.
std::vector<std::uint64_t> ModuleResolver::first_matching_file(const std::vector<std::string>& candidates) const {
    for (const auto& candidate : candidates) {
        if (auto position = first_match(candidate)) return {*position};
    }
    return {};
}

std::vector<std::uint64_t> ModuleResolver::files_in_namespace(std::string_view text) const {
    std::vector<std::uint64_t> out;
    for (std::uint64_t position = 0; position < files_.size() && out.size() < kNamespaceFileLimit; ++position) {
        // A file without a package compares unequal to every text, the empty one included.
        if (files_[position].package == text) out.push_back(position);
    }
    return out;
}

std::vector<std::uint64_t> ModuleResolver::package_files_defining(Language language, std::string_view package,
                                                                  std::string_view name) const {
    std::vector<std::uint64_t> out;
    for (std::uint64_t position = 0; position < files_.size(); ++position) {
        const auto& file = files_[position];
        if (file.language != language || file.package != package) continue;
        const auto& names = file.top_level_names;
        if (std::find(names.begin(), names.end(), name) != names.end()) out.push_back(position);
    }
    return out;
}

// The suffix must cover whole directory parts: "internal/db" matches "srv/internal/db" but not
// "srv/myinternal/db". Results come grouped by directory in name order, so they are not
// necessarily ascending.
std::vector<std::uint64_t> ModuleResolver::go_package_files(std::string_view suffix) const {
    std::vector<std::uint64_t> out;
    for (const auto& [directory, positions] : files_by_directory_) {
        const bool matches = directory == suffix || (directory.size() > suffix.size() && directory.ends_with(suffix) &&
                                                     directory[directory.size() - suffix.size() - 1] == '/');
        if (!matches) continue;
        for (const auto position : positions) {
            if (files_[position].language == Language::go) out.push_back(position);
        }
    }
    return out;
}

std::vector<std::uint64_t> ModuleResolver::resolve_module_path(std::uint64_t file, std::string_view text) const {
    if (file >= files_.size()) return {};
    const ModuleFile& importer = files_[file];
    const std::string_view directory = directory_of(importer.path);
    const auto in_dir = [&](std::string_view relative) { return join_relative_path(directory, relative); };

    switch (importer.language) {
    case Language::python: {
        // A text of dots alone makes find_first_not_of return npos; min turns that into the text's
        // length, so substr stays in range and rest is empty.
        const std::size_t dots = std::min(text.find_first_not_of('.'), text.size());
        const std::string rest = dots_to_slashes(text.substr(dots));
        std::string base = rest;
        // One dot means the importer's own directory and each further dot climbs one level. In
        // "pkg/sub/a.py", "..util.io" has two dots and rest "util/io", so base becomes
        // "pkg/util/io".
        if (dots >= 1) {
            std::string climb;
            for (std::size_t i = 1; i < dots; ++i) climb += "../";
            base = in_dir(climb + rest);
        }
        if (base.empty()) return {};
        return first_matching_file({base + ".py", base + "/__init__.py"});
    }
    case Language::javascript:
    case Language::typescript:
    case Language::tsx: {
        if (text.empty()) return {};
        std::string base;
        // Texts starting with "@/" or "~/" lose that prefix and are matched as a path tail
        // anywhere in the scan. Other bare names, such as a package's, resolve to nothing.
        if (text.front() == '.') base = in_dir(text);
        else if (text.size() >= 2 && (starts_with(text, "@/") || starts_with(text, "~/"))) base = text.substr(2);
        else return {};
        static constexpr std::string_view kExtensions[] = {"ts", "tsx", "js", "jsx", "mjs", "cjs"};
        // The bare path comes first for imports that already carry an extension, then the path
        // with each extension, then a directory's index file.
        std::vector<std::string> candidates{base};
        for (const auto extension : kExtensions) candidates.push_back(base + "." + std::string(extension));
        for (const auto extension : kExtensions) candidates.push_back(base + "/index." + std::string(extension));
        return first_matching_file(candidates);
    }
    case Language::c_sharp: return files_in_namespace(text);
    case Language::java: {
        // "a.b.C" is first taken as the file "a/b/C.java"; if there is none, the whole text is
        // tried as a package name.
        auto found = first_matching_file({dots_to_slashes(text) + ".java"});
        return found.empty() ? files_in_namespace(text) : found;
    }
    case Language::go: {
        const auto pieces = split(text, "/");
        // The longest tail is tried first, so "host/team/app/db" looks for "team/app/db", then
        // "app/db", then "db". Testing n >= 1 ends the loop before the unsigned n could wrap.
        for (std::size_t n = std::min<std::size_t>(3, pieces.size()); n >= 1; --n) {
            auto found = go_package_files(join(pieces, pieces.size() - n, n, "/"));
            if (!found.empty()) return found;
        }
        return {};
    }
    case Language::rust: {
        if (text.size() >= 4 && starts_with(text, "mod:")) {
            const std::string name(text.substr(4));
            const std::string_view stem = path_stem_view(importer.path);
            std::string base;
            // Files with these stems keep their child modules beside them; other files keep them
            // in a directory named after the stem. With directory "src" and stem "net", "mod:tcp"
            // looks for "src/net/tcp.rs", then "src/net/tcp/mod.rs".
            if (stem == "mod" || stem == "lib" || stem == "main") base = directory;
            else base = directory.empty() ? std::string(stem) : std::string(directory) + "/" + std::string(stem);
            // Without a directory, the general form would start with "/" and could not match a
            // relative path.
            if (base.empty()) return first_matching_file({name + ".rs", name + "/mod.rs"});
            return first_matching_file({base + "/" + name + ".rs", base + "/" + name + "/mod.rs"});
        }
        std::vector<std::string_view> segments;
        for (const auto piece : split(text, "::")) {
            if (piece.empty() || piece == "crate" || piece == "self" || piece == "super") continue;
            segments.push_back(piece);
        }
        // The last segments may name an item inside a module, so they are dropped one at a time:
        // "crate::db::Pool" tries "db/Pool.rs" and "db/Pool/mod.rs", then "db.rs" and "db/mod.rs".
        for (std::size_t n = segments.size(); n >= 1; --n) {
            const std::string path = join(segments, 0, n, "/");
            auto found = first_matching_file({path + ".rs", path + "/mod.rs"});
            if (!found.empty()) return found;
        }
        return {};
    }
    case Language::lua: {
        const std::string path = dots_to_slashes(text);
        return first_matching_file({path + ".lua", path + "/init.lua"});
    }
    case Language::luau: {
        std::string path;
        // The prefix tests come before the plain case. "@lib/x/y" loses everything up to its first
        // slash and is looked up as "x/y", wherever that tail occurs.
        if (text.size() >= 9 && starts_with(text, "instance:")) path = text.substr(9);
        else if (starts_with(text, ".")) path = in_dir(text);
        else if (starts_with(text, "@") && text.find('/') != std::string_view::npos)
            path = text.substr(text.find('/') + 1);
        else path = text;
        return first_matching_file({path + ".luau", path + "/init.luau", path + ".lua", path + "/init.lua"});
    }
    case Language::c:
    case Language::cpp: {
        // A name without a slash is looked for beside the importer first, then anywhere by its
        // tail: "b.h" in "src/a.c" tries "src/b.h", then "b.h".
        const std::string path = text.find('/') != std::string_view::npos ? std::string(text) : in_dir(text);
        auto found = first_matching_file({path, std::string(text)});
        if (found.empty()) return {};
        const std::string_view header = files_[found.front()].path;
        const auto dot = header.rfind('.');
        const std::string stem(dot == std::string_view::npos ? header : header.substr(0, dot));
        // A header also brings in the sources that share its path and stem, so "src/b.h" adds
        // "src/b.c" or "src/b.cpp" when scanned. If the include names such a source itself, its
        // position appears twice here; resolve_file_imports removes the repeat.
        for (const std::string_view extension : {"c", "cc", "cpp", "cxx"}) {
            if (auto companion = first_match(stem + "." + std::string(extension))) found.push_back(*companion);
        }
        return found;
    }
    case Language::php: {
        if (text.size() >= 5 && starts_with(text, "file:")) {
            std::string_view rest = text.substr(5);
            while (starts_with(rest, "/")) rest.remove_prefix(1);
            auto found = first_matching_file({in_dir(rest)});
            return found.empty() ? first_matching_file({std::string(rest)}) : found;
        }
        std::vector<std::string_view> pieces;
        for (const auto piece : split(text, "\\")) {
            if (!piece.empty()) pieces.push_back(piece);
        }
        // Leading parts are dropped here, unlike in the Rust rule: "App\Models\User" tries
        // "App/Models/User.php", then "Models/User.php", then "User.php".
        for (std::size_t n = std::min<std::size_t>(3, pieces.size()); n >= 1; --n) {
            auto found = first_matching_file({join(pieces, pieces.size() - n, n, "/") + ".php"});
            if (!found.empty()) return found;
        }
        return {};
    }
    case Language::ruby: {
        std::string path;
        if (starts_with(text, ".")) path = in_dir(text);
        else path = text;
        return first_matching_file({path + ".rb", path});
    }
    case Language::kotlin:
    case Language::scala: {
        const std::string extension = importer.language == Language::kotlin ? "kt" : "scala";
        auto found = first_matching_file({dots_to_slashes(text) + "." + extension});
        if (!found.empty()) return found;
        // These languages do not tie a definition to a file name, so "a.b.parse" without a file
        // "a/b/parse" is looked up as the top-level name "parse" in package "a.b". Several files
        // may answer.
        const auto dot = text.rfind('.');
        const std::string_view package = dot == std::string_view::npos ? std::string_view{} : text.substr(0, dot);
        const std::string_view name = dot == std::string_view::npos ? text : text.substr(dot + 1);
        return package_files_defining(importer.language, package, name);
    }
    case Language::r: {
        auto found = first_matching_file({in_dir(text)});
        return found.empty() ? first_matching_file({std::string(text)}) : found;
    }
    case Language::swift:
    case Language::none: return {};
    }
    return {};
}

std::vector<std::uint64_t> ModuleResolver::resolve_file_imports(std::uint64_t file,
                                                                const std::vector<std::string>& imports) const {
    // The set removes files reached by more than one import and puts the positions in ascending
    // order, whatever order the rules returned them in.
    std::set<std::uint64_t> found;
    for (const auto& text : imports) {
        for (const auto position : resolve_module_path(file, text)) found.insert(position);
    }
    return {found.begin(), found.end()};
}

} // namespace quav::core::code
