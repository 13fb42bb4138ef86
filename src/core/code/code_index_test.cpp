/*
 * Pins the line count at its edge cases and the exact JSON text of the statistics, key order
 * included.
 */
#include "core/code/code_index.hpp"

#include "base/json/writer.hpp"

#include <gtest/gtest.h>

namespace quav::core::code {
namespace {

TEST(CountLines, CountsALastLineWithoutBreakAndNoLineAfterAFinalBreak) {
    struct Case {
        const char* text;
        std::uint64_t lines;
    };
    // A final break must not change the count, so "a" and "a\n" agree, while "\n\n" holds two
    // empty lines.
    const Case cases[] = {
        {"", 0}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"a\nb\n", 2}, {"a\n\nb", 3}, {"\n", 1}, {"\n\n", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(count_lines(c.text), c.lines) << c.text;
}

TEST(CodeScanStats, WritesItsKeysInOrderWithLanguagesSortedByName) {
    CodeScanStats stats;
    stats.files = 3;
    // The map sorts by name, so C# is written first although it is given second.
    stats.languages = {{"TypeScript", 2}, {"C#", 1}};
    stats.classes = 1;
    stats.functions = 2;
    stats.calls = 4;
    stats.unresolved_calls = 5;
    stats.imports = 6;
    stats.warnings = {"Could not parse a.py."};
    base::json::Writer writer;
    base::json::Codec<CodeScanStats>::write(writer, stats);
    // variables was not set above, yet its key is expected, with 0.
    EXPECT_EQ(writer.text(),
              R"({"files":3,"languages":{"C#":1,"TypeScript":2},"classes":1,"functions":2,"variables":0,)"
              R"("calls":4,"unresolved_calls":5,"imports":6,"warnings":["Could not parse a.py."]})");
}

TEST(CodeScanStats, AnEmptyScanWritesZerosAnEmptyMapAndNoWarnings) {
    base::json::Writer writer;
    // Values left at their defaults are still written, so the set of keys is the same for an empty
    // scan.
    base::json::Codec<CodeScanStats>::write(writer, CodeScanStats{});
    EXPECT_EQ(writer.text(), R"({"files":0,"languages":{},"classes":0,"functions":0,"variables":0,)"
                             R"("calls":0,"unresolved_calls":0,"imports":0,"warnings":[]})");
}

} // namespace
} // namespace quav::core::code
