/*
 * Checks the reserved-word lookup from both sides: picked names that must or must not match, then
 * each entry of kReservedWords in lower and upper case.
 */
#include "core/naming/reserved_words.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace quav::core::naming {
namespace {

TEST(ReservedWords, MatchesWholeNamesWithoutAsciiCase) {
    struct Case {
        std::string name;
        bool reserved;
    };
    const Case cases[] = {
        {"order", true},      {"ORDER", true},   {"User", true},  {"KEY", true},    {"values", true},
        {"references", true}, {"users", false},  {"keys", false}, {"value", false}, {"order_date", false},
        {" order", false},    {"order ", false}, {"", false},     {"ordér", false}, {"intersection", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_reserved_word(c.name), c.reserved);
    }
}

TEST(ReservedWords, EveryListedWordIsReservedInAnyAsciiCase) {
    // A set drops repeats, so equal sizes prove that no word is listed twice.
    EXPECT_EQ(std::set<std::string_view>(kReservedWords.begin(), kReservedWords.end()).size(), kReservedWords.size());
    for (std::string_view word : kReservedWords) {
        std::string upper(word);
        // Taking 32 off makes an ASCII capital ('a' 97 becomes 'A' 65), which holds only while the
        // list has nothing but lower-case letters.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(c - 32); });
        // A new word longer than the length limit in is_reserved_word would fail here.
        EXPECT_TRUE(is_reserved_word(word)) << word;
        EXPECT_TRUE(is_reserved_word(upper)) << upper;
    }
}

} // namespace
} // namespace quav::core::naming
