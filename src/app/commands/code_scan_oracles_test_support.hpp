// For tests that hold a code scan of a real source tree against another reader of the same
// files: CPython's own parser for Python (tests/corpora/python_definitions.py) and
// universal-ctags for every language. Both are handed exactly the files the scan parsed, so a
// difference is a difference in reading, never in which files were read.
#pragma once

#include "base/json/full_value.hpp"
#include "core/code/code_index.hpp"
#include "core/interchange/outside_tool_test_support.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quav::app::testing {

// The code.path of every module of the scan: the files that parsed, relative to the root.
inline std::vector<std::string> scanned_paths(const core::code::CodeScanResult& result) {
    std::vector<std::string> paths;
    for (const auto& element : result.import.elements) {
        if (element.kind != core::model::ElementKind::code_module) continue;
        if (const auto path = element.properties.find("code.path"); path != element.properties.end())
            paths.push_back(path->second);
    }
    return paths;
}

struct AstCounts {
    std::uint64_t classes = 0;
    std::uint64_t functions = 0;
    std::vector<std::string> unparsed; // files CPython itself refused
};

// The list of files, one a line, in a scratch file for the oracle to read.
inline std::filesystem::path write_path_list(const core::interchange::testing::ScratchFolder& scratch,
                                             const std::filesystem::path& root, const std::vector<std::string>& paths,
                                             bool absolute) {
    std::string list;
    for (const auto& path : paths) list += (absolute ? (root / path).string() : path) + "\n";
    const auto file = scratch / "files.txt";
    core::interchange::testing::write_file(file, list);
    return file;
}

inline std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// ClassDef, and FunctionDef with AsyncFunctionDef, as CPython's ast counts them; none when
// python3 is missing or the script fails.
inline std::optional<AstCounts> python_ast_counts(const std::filesystem::path& source_dir,
                                                     const std::filesystem::path& root,
                                                     const std::vector<std::string>& paths) {
    namespace it = core::interchange::testing;
    if (!it::have_program("python3")) return std::nullopt;
    it::ScratchFolder scratch;
    const auto list = write_path_list(scratch, root, paths, false);
    const auto run = it::run_command(fmt::format("python3 {} {} < {}",
                                                 shell_quote((source_dir / "tests/corpora/python_definitions.py").string()),
                                                 shell_quote(root.string()), shell_quote(list.string())));
    if (run.status != 0) return std::nullopt;
    const auto reply = nlohmann::json::parse(run.output, nullptr, false);
    if (!reply.is_object()) return std::nullopt;
    AstCounts counts{reply.value("classes", std::uint64_t{0}), reply.value("functions", std::uint64_t{0}), {}};
    for (const auto& path : reply.value("unparsed", nlohmann::json::array())) counts.unparsed.push_back(path);
    return counts;
}

// Which universal-ctags kinds of a language are classes and which are functions.
struct CtagsKinds {
    std::string language; // ctags' own name: "Go", "JavaScript"
    std::set<std::string> classes;
    std::set<std::string> functions;
    // For ctags' JavaScript and TypeScript readers (5.9), which tag a function bound to a name
    // (const f = () => {}, a key f: function () {}, a field f = async x => x) as a constant,
    // variable, property or field, and an object literal as a class: the first counts as a
    // function after all, the second not as a class.
    bool functions_by_value = false;
};

struct CtagsCounts {
    std::uint64_t classes = 0;
    std::uint64_t functions = 0;
    // Classes and functions once per file, scope and name: overloads count once.
    std::uint64_t distinct = 0;
};

// universal-ctags' tags of those kinds in the files; none when ctags is missing or fails.
inline std::optional<CtagsCounts> ctags_counts(const std::filesystem::path& root,
                                               const std::vector<std::string>& paths,
                                               const std::vector<CtagsKinds>& kinds) {
    namespace it = core::interchange::testing;
    if (!it::have_program("ctags")) return std::nullopt;
    it::ScratchFolder scratch;
    const auto list = write_path_list(scratch, root, paths, true);
    const auto tags = scratch / "tags.json";
    const auto run = it::run_command(fmt::format("ctags --output-format=json --fields=+Kl -f {} -L {}",
                                                 shell_quote(tags.string()), shell_quote(list.string())));
    if (run.status != 0) return std::nullopt;
    static const std::regex function_value(R"(^\s*[=:]\s*(async\s+)?(function\b|\([^)]*\)\s*(:[^=]*)?=>|[\w$]+\s*=>))");
    static const std::set<std::string> named_values{"constant", "variable", "property", "field"};
    static const std::regex class_word(R"(\bclass\b)");
    CtagsCounts counts;
    std::set<std::string> seen;
    std::istringstream lines(it::read_file(tags));
    for (std::string line; std::getline(lines, line);) {
        const auto tag = nlohmann::json::parse(line, nullptr, false);
        if (!tag.is_object() || tag.value("_type", "") != "tag") continue;
        const std::string language = tag.value("language", ""), kind = tag.value("kind", "");
        const std::string name = tag.value("name", ""), pattern = tag.value("pattern", "");
        for (const auto& wanted : kinds) {
            if (wanted.language != language) continue;
            bool is_class = wanted.classes.contains(kind), is_function = wanted.functions.contains(kind);
            if (wanted.functions_by_value) {
                const auto after_name = pattern.find(name);
                const auto value = after_name == std::string::npos ? pattern : pattern.substr(after_name + name.size());
                if (named_values.contains(kind) && std::regex_search(value, function_value))
                    is_function = true;
                if (kind == "class" && !std::regex_search(pattern, class_word)) is_class = false;
            }
            if (is_class) ++counts.classes;
            if (is_function) ++counts.functions;
            if ((is_class || is_function) &&
                seen.insert(tag.value("path", "") + "\n" + tag.value("scope", "") + "\n" + name).second)
                ++counts.distinct;
        }
    }
    return counts;
}

// The scan's classes and functions once per module and qualified name: an id with a "~"
// counter is a second definition of a name already counted (an overload, a redefinition).
inline std::uint64_t distinct_definitions(const core::code::CodeScanResult& result) {
    std::uint64_t count = 0;
    for (const auto& element : result.import.elements) {
        if (element.kind != core::model::ElementKind::code_class && element.kind != core::model::ElementKind::code_function)
            continue;
        const auto hash = element.id.rfind('#');
        if (element.id.find('~', hash == std::string::npos ? 0 : hash) == std::string::npos) ++count;
    }
    return count;
}

} // namespace quav::app::testing
