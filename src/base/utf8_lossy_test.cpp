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
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

} // namespace
} // namespace quav::base
