/*
 * Pins the extension rule with a table of paths, and the display names with single checks.
 */
#include "core/vocabulary/source_language.hpp"

#include <gtest/gtest.h>

namespace quav::core::vocabulary {
namespace {

TEST(LanguageFromExtension, ReadsOnlyTheLastExtensionWithoutCaseForAsciiLetters) {
    struct Case {
        const char* path;
        Language expected;
    };
    // The rows cover near misses as well as hits. "a.pyx" and "a.p" show that the whole extension
    // must match, not a prefix; "dir.py/Makefile" and "dir.py/.." show that a dot in a folder name
    // does not count; "index.d.ts" shows that only the part after the last dot does.
    const Case cases[] = {
        {"src/App.TSX", Language::tsx},        {"lib/util.MJS", Language::javascript},
        {"a/b.C", Language::c},                {"x.H", Language::cpp},
        {"a.c++", Language::cpp},              {"a.cc", Language::cpp},
        {"a.hxx", Language::cpp},              {"a.ipp", Language::cpp},
        {"build.rake", Language::ruby},        {"settings.gradle.kts", Language::kotlin},
        {"Build.sc", Language::scala},         {".py", Language::none},
        {"notes.txt", Language::none},         {"archive.tar.gz", Language::none},
        {"script.R", Language::r},             {"pkg.pyi", Language::python},
        {"web\\page.jsx", Language::javascript}, {"index.d.ts", Language::typescript},
        {"Main.JAVA", Language::java},         {"Rakefile", Language::none},
        {"dir.py/..", Language::none},         {"dir.py/Makefile", Language::none},
        {"a.pyx", Language::none},             {"a.p", Language::none},
        {"a.", Language::none},                {"a.luau", Language::luau},
        {"a.\xc3\xa9", Language::none},        {"a.\xff", Language::none},
        {"a.swift", Language::swift},          {"a.cs", Language::c_sharp},
    };
    // A failed EXPECT_EQ does not stop the loop, so the path is printed to tell which row failed.
    for (const auto& c : cases) EXPECT_EQ(language_from_extension(c.path), c.expected) << c.path;
}

TEST(LanguageDisplayName, SharesTypeScriptAndKeepsTheOtherNamesApart) {
    EXPECT_EQ(language_display_name(Language::tsx), "TypeScript");
    EXPECT_EQ(language_display_name(Language::typescript), "TypeScript");
    EXPECT_EQ(language_display_name(Language::cpp), "C++");
    EXPECT_EQ(language_display_name(Language::c_sharp), "C#");
    EXPECT_EQ(language_display_name(Language::lua), "Lua");
    EXPECT_EQ(language_display_name(Language::luau), "Luau");
    EXPECT_EQ(language_display_name(Language::r), "R");
    // none has no row in the name table and must give an empty text rather than some other
    // language's name.
    EXPECT_EQ(language_display_name(Language::none), "");
}

} // namespace
} // namespace quav::core::vocabulary
