#include "base/short_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::base {
namespace {

// Texts of every length the words split differently (below four, four to eight, eight, past eight
// and past sixteen), equal, and apart in one byte at each place: the first, the last and each one
// between, which the overlapping words must all see.
TEST(ShortText, EqualOnlyWhenEveryByteIs) {
    for (std::size_t size = 0; size <= 40; ++size) {
        const std::string text = [&] {
            std::string made;
            for (std::size_t i = 0; i < size; ++i) made.push_back(static_cast<char>('a' + i % 26));
            return made;
        }();
        const std::string copy = text;
        EXPECT_TRUE(same_short_text(text, copy)) << size;
        for (std::size_t at = 0; at < size; ++at) {
            std::string other = text;
            other[at] = '#';
            EXPECT_FALSE(same_short_text(text, other)) << size << " apart at " << at;
        }
        EXPECT_FALSE(same_short_text(text, text + "a")) << size;
        EXPECT_FALSE(same_short_text(text + "a", text)) << size;
    }
    // A longer text is not read as equal to its own start, whatever lies after the shorter one.
    const std::string both = "idid";
    EXPECT_FALSE(same_short_text(std::string_view(both).substr(0, 2), both));
}

} // namespace
} // namespace quav::base
