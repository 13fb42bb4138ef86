/*
 * Checks the precomputed blocks against `bracket_body`, which scans afresh from each position, on
 * thousands of short random texts. Two smaller tests fix the line numbering and the message about
 * unclosed blocks.
 */
#include "core/schema/bracket_blocks.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quav::core::schema {
namespace {

// The blocks found in one pass are those a scan from each opener finds, wherever the opener
// stands among quotes and other brackets.
TEST(BracketBlocks, FindWhatAScanFromEachOpenerFinds) {
    // The fixed seed makes a failing text come back on the next run.
    std::mt19937 random(83);
    constexpr std::string_view kAlphabet = "(){}'\"a\n";
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    for (int round = 0; round < 20'000; ++round) {
        std::string text;
        for (std::size_t i = length(random); i > 0; --i) text += kAlphabet[pick(random)];
        for (const char open : {'(', '{'}) {
            for (const char quote : {'\'', '"'}) {
                const BracketBlocks blocks(text, open, quote);
                // Runs one past the last character, to check that an index at the end finds
                // nothing.
                for (std::size_t at = 0; at <= text.size(); ++at) {
                    const auto scanned = bracket_body(text, at, quote);
                    const auto found = blocks.body_at(at);
                    // `body_at` answers only at an opener, so whatever a scan gives from another
                    // character must not count as a block.
                    const bool opener = at < text.size() && text[at] == open;
                    ASSERT_EQ(found.has_value(), opener && scanned.has_value()) << text << " at " << at;
                    if (!found) continue;
                    EXPECT_EQ(found->body, scanned->body) << text << " at " << at;
                    EXPECT_EQ(found->end, scanned->end) << text << " at " << at;
                }
            }
        }
    }
}

TEST(BracketBlocks, LinesCountFromOne) {
    const LineNumbers lines("a\nbc\n\nd");
    EXPECT_EQ(lines.line_of(0), 1U);
    EXPECT_EQ(lines.line_of(1), 1U);
    EXPECT_EQ(lines.line_of(2), 2U);
    EXPECT_EQ(lines.line_of(5), 3U);
    EXPECT_EQ(lines.line_of(6), 4U);
}

TEST(BracketBlocks, UnclosedBlocksAreSaidOnceWithTheFirst) {
    UnclosedBlocks unclosed;
    EXPECT_FALSE(unclosed.note());
    unclosed.add("table", "orders", 12);
    EXPECT_EQ(unclosed.note(), "The table orders at line 12 never closes its block and was not read.");
    unclosed.add("table", "lines", 14);
    // Three blocks in all: the first is named and the message counts the other two.
    unclosed.add("table", "items", 15);
    EXPECT_EQ(unclosed.note(),
              "The table orders at line 12 never closes its block and was not read. 2 more block(s) never close.");
}

} // namespace
} // namespace quav::core::schema
