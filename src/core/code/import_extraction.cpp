/*
 * Scans source text with one regular expression per language and turns the matches into import
 * strings or a package name. Both entry points check the language's slot and use it as the index
 * into tables kept in language order. For imports, each match goes through a switch that picks the
 * capture groups and adds the prefix the language needs; Go text is first cut down to its import
 * statements. For packages, the first match is enough.
 */
#include "core/code/import_extraction.hpp"

#include "base/regex.hpp"
#include "base/unicode_text.hpp"

#include <array>
#include <cassert>

namespace quav::core::code {
namespace {

using base::Regex;
using base::RegexMatch;

std::optional<Regex> compile_constant(std::string_view pattern) { return Regex::must_compile(pattern); }

// Group 1 is the module of a "from" line, group 2 its names, group 3 the module of a plain import.
// Group 2 admits no parenthesis, so "from x import (a, b)" does not match, and group 3 stops at a
// comma, so "import a, b" gives only "a".
constexpr std::string_view kPython = R"re((?m)^\s*(?:from\s+(\.*[\w.]*)\s+import\s+([\w*, ]+)|import\s+([\w.]+)))re";
constexpr std::string_view kScript = R"re((?m)(?:from\s+|require\(\s*|import\(\s*|^\s*import\s+)['"]([^'"]+)['"])re";
// The semicolon has to follow the name, which keeps out aliases such as "using A = B.C;".
constexpr std::string_view kCSharp = R"re((?m)^\s*(?:global\s+)?using\s+(?:static\s+)?([\w.]+)\s*;)re";
// The name stops before "*", so "import java.util.*;" gives "java.util." with its last dot.
constexpr std::string_view kJvm = R"re((?m)^\s*import\s+(?:static\s+)?([\w.]+))re";
// This matches nearly any quoted word, so it is run only over what go_import_text returns, not
// over a whole file.
constexpr std::string_view kGoPath = R"re("([\w./-]+)")re";
// Group 1 is the inside of a block, up to the first ")". Group 2 keeps its quotes, because kGoPath
// looks for them afterwards.
constexpr std::string_view kGoBlock = R"re((?s)import\s*\((.*?)\)|import\s+(?:\w+\s+)?("[^"]+"))re";
// A module counts only with its semicolon, so one with an inline body is left out.
constexpr std::string_view kRust = R"re((?m)^\s*(?:pub\s+)?(?:use\s+([\w:]+)|mod\s+(\w+)\s*;))re";
constexpr std::string_view kLua = R"re(require\s*\(?\s*['"]([\w./-]+)['"])re";
// Group 2 needs at least one step after the first name: "script.Parent.Util" matches, a bare
// variable does not.
constexpr std::string_view kLuau =
    R"re(require\s*\(\s*(?:['"]([^'"]+)['"]|([A-Za-z_]\w*(?:\s*(?:\.\s*\w+|:\s*(?:WaitForChild|FindFirstChild|GetService)\(\s*['"][\w ]+['"][^)]*\)|\[\s*['"][\w ]+['"]\s*\]))+)))re";
constexpr std::string_view kInstanceName = R"re(\.\s*(\w+)|\(\s*['"]([\w ]+)['"]|\[\s*['"]([\w ]+)['"])re";
constexpr std::string_view kInclude = R"re((?m)^\s*#\s*include\s+"([^"]+)")re";
// The inclusion rule is written "(?:require|include)(?:_once)?\s*\(?[^;'"]*['"]...", but white space
// and "(" are also in [^;'"], so the two ways of taking a run of spaces made a long line of spaces
// run on for seconds (JIT does not count those steps against the match limit). Without them, and
// with the run taken possessively (it cannot pass a quote anyway), the matches are the same.
constexpr std::string_view kPhp =
    R"re((?m)^\s*use\s+([\w\\]+)|(?:require|include)(?:_once)?[^;'"]*+['"]([^'"]+\.php)['"])re";
constexpr std::string_view kRuby = R"re((?m)^\s*(require_relative|require)\s*\(?\s*['"]([^'"]+)['"])re";
constexpr std::string_view kSwift = R"re((?m)^\s*import\s+(\w+))re";
constexpr std::string_view kR = R"re(source\(\s*['"]([^'"]+)['"])re";

// Indexed by language_slot, so the order has to follow the languages. An extra entry fails to
// compile, but too few leave empty patterns at the end without a word.
constexpr std::array<std::string_view, kLanguageCount> kImportPatterns{
    kPython, kScript,  kScript,  kScript, kCSharp, kJvm, kGoPath, kRust,  kLua,
    kLuau,   kInclude, kInclude, kPhp,    kRuby,   kJvm, kJvm,    kSwift, kR,
};

constexpr std::string_view kCSharpNamespace = R"re((?m)^\s*namespace\s+([\w.]+))re";
constexpr std::string_view kPhpNamespace = R"re((?m)^\s*namespace\s+([\w\\]+))re";
constexpr std::string_view kPackage = R"re((?m)^\s*package\s+([\w.]+))re";

constexpr std::string_view kNone;
constexpr std::array<std::string_view, kLanguageCount> kPackagePatterns{
    kNone, kNone, kNone,         kNone, kCSharpNamespace, kPackage, kPackage, kNone, kNone, kNone,
    kNone, kNone, kPhpNamespace, kNone, kPackage,         kPackage, kNone,    kNone,
};

// Compiled once per process; a Regex is safe to share between scanning threads.
struct CompiledPatterns {
    std::array<std::optional<Regex>, kLanguageCount> imports;
    std::array<std::optional<Regex>, kLanguageCount> packages;
    std::optional<Regex> go_block;
    std::optional<Regex> instance_name;
};

const CompiledPatterns& patterns() {
    static const CompiledPatterns compiled = [] {
        CompiledPatterns out;
        for (std::size_t i = 0; i < kLanguageCount; ++i) {
            out.imports[i] = compile_constant(kImportPatterns[i]);
            // An empty optional is how extract_package learns that a language declares no package;
            // an empty pattern, once compiled, would match every text.
            if (!kPackagePatterns[i].empty())
                out.packages[i] = compile_constant(kPackagePatterns[i]);
        }
        out.go_block = compile_constant(kGoBlock);
        out.instance_name = compile_constant(kInstanceName);
        return out;
    }();
    return compiled;
}

// Gathers the import statements' text, one piece per line: the inside of each block, or the quoted
// path of a single import. Strings elsewhere in the file never reach kGoPath this way.
std::string go_import_text(const CompiledPatterns& compiled, std::string_view source) {
    std::string joined;
    bool first = true;
    compiled.go_block->for_each_match(source, [&](const RegexMatch& match) {
        const auto piece = match.group(1) ? match.group(1) : match.group(2);
        if (!piece) return;
        if (!first) joined += '\n';
        first = false;
        joined += *piece;
    });
    return joined;
}

void add_python(const RegexMatch& match, std::vector<std::string>& out) {
    const auto module = match.group(1);
    if (!module) {
        if (auto plain = match.group(3)) out.emplace_back(*plain);
        return;
    }
    // A module with more than dots is complete in itself, so "from .models import User" gives
    // ".models" and the names are dropped. Only dots, as in "from . import a, b", go on to the
    // loop below.
    if (module->find_first_not_of('.') != std::string_view::npos) {
        out.emplace_back(*module);
        return;
    }
    // "from . import a, b": the names are the modules.
    const std::string_view names = match.group(2).value_or(std::string_view{});
    // With the names "a, b" after ".", the first comma is at 1, giving ".a"; the rest, " b", is
    // trimmed and gives ".b". The break comes after the push so that the last name is kept.
    std::size_t begin = 0;
    while (true) {
        const auto comma = names.find(',', begin);
        const auto piece =
            base::trim_white_space(names.substr(begin, comma == std::string_view::npos ? names.npos : comma - begin));
        out.push_back(std::string(*module) + std::string(piece));
        if (comma == std::string_view::npos) break;
        begin = comma + 1;
    }
}

void add_luau(const CompiledPatterns& compiled, const RegexMatch& match, std::vector<std::string>& out) {
    if (auto quoted = match.group(1)) {
        out.emplace_back(*quoted);
        return;
    }
    const auto instance_path = match.group(2);
    if (!instance_path) return;
    // Each step overwrites the one before, so only the final name counts: "script.Parent.Util"
    // passes through "Parent" and ends as "instance:Util".
    std::optional<std::string> last;
    compiled.instance_name->for_each_match(*instance_path, [&](const RegexMatch& name) {
        const auto text = name.group(1) ? name.group(1) : name.group(2) ? name.group(2) : name.group(3);
        if (text) last = std::string(*text);
    });
    if (last) out.push_back("instance:" + *last);
}

} // namespace

std::vector<std::string> extract_imports(Language language, std::string_view source) {
    std::vector<std::string> out;
    // The slot indexes fixed-size arrays below, so one outside them has to stop here.
    if (language_slot(language) >= kLanguageCount) return out;
    const CompiledPatterns& compiled = patterns();
    const auto& pattern = compiled.imports[language_slot(language)];
    if (!pattern) return out;
    // Declared outside the branch because source becomes a view of it, and the matching below
    // still reads that view.
    std::string go_text;
    if (language == Language::go) {
        go_text = go_import_text(compiled, source);
        source = go_text;
    }
    pattern->for_each_match(source, [&](const RegexMatch& match) {
        switch (language) {
        case Language::python: add_python(match, out); return;
        case Language::luau: add_luau(compiled, match, out); return;
        case Language::rust:
            if (auto path = match.group(1)) out.emplace_back(*path);
            else if (auto module = match.group(2)) out.push_back("mod:" + std::string(*module));
            return;
        case Language::php:
            if (auto path = match.group(1)) out.emplace_back(*path);
            else if (auto file = match.group(2)) out.push_back("file:" + std::string(*file));
            return;
        case Language::ruby: {
            const auto path = match.group(2);
            if (!path) return;
            out.push_back(match.group(1) == std::string_view("require_relative") ? "./" + std::string(*path)
                                                                                 : std::string(*path));
            return;
        }
        // The remaining patterns all hold the import in group 1; a new pattern that does not needs
        // its own case.
        default:
            if (auto text = match.group(1)) out.emplace_back(*text);
            return;
        }
    });
    return out;
}

std::optional<std::string> extract_package(Language language, std::string_view source) {
    if (language_slot(language) >= kLanguageCount) return std::nullopt;
    const auto& pattern = patterns().packages[language_slot(language)];
    if (!pattern) return std::nullopt;
    const auto match = pattern->first_match(source);
    if (!match || !match->group(1)) return std::nullopt;
    return std::string(*match->group(1));
}

} // namespace quav::core::code
