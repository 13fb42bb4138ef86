// The folder scan over real source trees of each family of languages, held against
// universal-ctags on exactly the files the scan parsed: every file parses, calls and imports are
// linked, and classes plus functions stay within 15% of ctags' count of the same kinds. Both
// sides count each name once per file and scope, since TypeScript overload signatures are
// definitions of their own to the tags queries and one function to ctags. The two readers still
// draw some lines differently, which the margin absorbs: the tags queries count Lua tables as
// classes and nested functions everywhere, pass over JavaScript's #private methods (the method
// pattern names property identifiers only) and Java's annotation types; ctags counts a Go
// interface's method specs and a Rust trait's bodiless methods. A grammar or query that loses
// definitions wholesale does not fit in the margin.
#include "app/app_test_support.hpp"
#include "app/commands/code_commands.hpp"
#include "app/commands/code_scan_oracles_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using testing::CtagsKinds;

// Where scripts/fetch-corpora unpacks what Debian does not install as plain files.
fs::path fetched_corpora() {
    const char* folder = std::getenv("QUAV_CORPORA");
    return folder != nullptr && *folder != '\0' ? fs::path(folder) : fs::path("/var/tmp/quav-corpora");
}

struct Corpus {
    const char* name;
    fs::path root;
    std::vector<CtagsKinds> kinds;
};

// ctags' kinds that match what the scan counts as classes and as functions.
const CtagsKinds kJavaScript{"JavaScript", {"class"}, {"function", "method", "getter", "setter", "generator"}, true};
const CtagsKinds kPython{"Python", {"class"}, {"function", "member"}};
const CtagsKinds kTypeScript{"TypeScript", {"class", "interface", "enum"}, {"function", "method"}, true};

std::vector<Corpus> corpora() {
    return {
        {"golang-1.19-src", "/usr/share/go-1.19/src", {{"Go", {"struct", "interface", "type", "talias"}, {"func"}}}},
        {"rust-src", "/usr/src/rustc-1.63.0/library",
         {{"Rust", {"struct", "enum", "interface", "typedef", "union"}, {"function", "method"}}}},
        {"openjdk-17-source", fetched_corpora() / "openjdk-17/java.base",
         {{"Java", {"class", "interface", "enum", "annotation"}, {"method"}}}},
        {"libruby3.1", "/usr/lib/ruby/3.1.0", {{"Ruby", {"class", "module"}, {"method", "singletonMethod"}}, kJavaScript}},
        {"php-symfony-console", "/usr/share/php/Symfony/Component/Console",
         {{"PHP", {"class", "interface", "trait", "enum"}, {"function"}}}},
        {"lua-penlight", "/usr/share/lua/5.1/pl", {{"Lua", {}, {"function"}}}},
        {"npm", "/usr/lib/node_modules/npm/lib", {kJavaScript}},
        // Its node-gyp carries Python and a C# file besides the JavaScript.
        {"npm-packages", "/usr/lib/node_modules/npm/node_modules",
         {kJavaScript, kPython, {"C#", {"class", "interface", "struct", "enum"}, {"method"}}}},
        {"rxjs", fetched_corpora() / "rxjs", {kJavaScript, kTypeScript}},
    };
}

void PrintTo(const Corpus& corpus, std::ostream* out) { *out << corpus.name; }

class CodeCorpus : public ::testing::TestWithParam<Corpus> {};

TEST_P(CodeCorpus, ParsesEveryFileAndFindsWhatCtagsFinds) {
    const auto& corpus = GetParam();
    if (!fs::is_directory(corpus.root)) GTEST_SKIP() << "no " << corpus.root << " (scripts/fetch-corpora installs it)";
    testing::DataHome home;
    auto result = run_code_scan(
        {.path = corpus.root.string(), .name = std::nullopt, .skip_tests = false, .max_files = 100'000},
        [](const std::string&) {});
    ASSERT_TRUE(result.has_value()) << core::model::fmt_core_error(result.error());
    const auto& stats = result->stats;
    for (const auto& warning : stats.warnings) EXPECT_FALSE(warning.starts_with("Could not parse")) << warning;
    EXPECT_GT(stats.calls, 0u);
    EXPECT_GT(stats.imports, 0u);

    const auto ctags = testing::ctags_counts(corpus.root, testing::scanned_paths(*result), corpus.kinds);
    ASSERT_TRUE(ctags.has_value()) << "universal-ctags did not run (scripts/fetch-corpora installs it)";
    const auto ours = testing::distinct_definitions(*result), theirs = ctags->distinct;
    // The figures of every run, for the record of how close the two readers are.
    std::cout << corpus.name << ": files " << stats.files << ", classes " << stats.classes << " (ctags "
              << ctags->classes << "), functions " << stats.functions << " (ctags " << ctags->functions
              << "), distinct " << ours << " (ctags " << theirs << "), calls " << stats.calls << ", unresolved "
              << stats.unresolved_calls << ", imports " << stats.imports << ", warnings " << stats.warnings.size()
              << "\n";
    EXPECT_NEAR(static_cast<double>(ours), static_cast<double>(theirs), static_cast<double>(theirs) * 0.15);
}

INSTANTIATE_TEST_SUITE_P(Trees, CodeCorpus, ::testing::ValuesIn(corpora()),
                         [](const ::testing::TestParamInfo<Corpus>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
} // namespace quav::app::commands
