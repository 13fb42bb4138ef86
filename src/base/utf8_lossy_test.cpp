#include "base/utf8_lossy.hpp"

#include <gtest/gtest.h>

namespace quav::base {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSequenceWithOneMark) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xEF\xBB\xBFwith mark", "\xEF\xBB\xBFwith mark"}, // a byte-order mark stays
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"}, // truncated four-byte character
        {"\xF0\x9F\x98"
         "x",
         "\xEF\xBF\xBDx"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong: each byte on its own
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"\xE2\x82", "\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        // Valid runs on both sides of marks, marks back to back and one at the very end.
        {"ab\xFF\xFE"
         "c\xE2\x82\xAC"
         "d\xC3",
         "ab\xEF\xBF\xBD\xEF\xBF\xBD"
         "c\xE2\x82\xAC"
         "d\xEF\xBF\xBD"},
        {"\xFF", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
        // Bytes handed over whole come back as the same text, whether kept or mended.
        EXPECT_EQ(utf8_lossy(std::string(c.bytes)), c.text) << testing::PrintToString(c.bytes) << " handed over";
    }
}

// Long plain runs are skipped in blocks: a mark or character at any offset around a block's edge
// must come out where it stood, and the text around it whole.
TEST(Utf8Lossy, MarksLandWhereTheyStoodAtEveryOffsetInLongPlainText) {
    struct Case {
        std::string_view inserted;
        std::string_view expected;
    };
    const Case cases[] = {
        {"\xFF", "\xEF\xBF\xBD"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        for (std::size_t before = 0; before <= 18; ++before) {
            for (const std::size_t after :
                 {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{13}}) {
                const std::string head(before, 'a');
                const std::string tail(after, 'z');
                EXPECT_EQ(utf8_lossy(head + std::string(c.inserted) + tail), head + std::string(c.expected) + tail)
                    << testing::PrintToString(c.inserted) << " after " << before << " bytes, " << after << " after it";
            }
        }
    }
}

} // namespace
} // namespace quav::base
