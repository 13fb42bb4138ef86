/*
 * Checks the weekday readers and the day phrase against tables of texts and expected results. The
 * tables mix accepted texts with ones that must give no value, so a reader that turned too lenient
 * would fail as well.
 */
#include "core/schedule/weekday.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::schedule {
namespace {

using Days = std::vector<Weekday>;

// One letter is too few and unknown letters give none, while blanks around the word do not count:
// "  tu " is 2.
TEST(ParseWeekday, DecidesByTheFirstTwoLetters) {
    struct Case {
        std::string text;
        std::optional<Weekday> expected;
    };
    const std::vector<Case> cases{
        {"Sunday", 0}, {"MON", 1}, {"mo", 1},  {"  tu ", 2},       {"Wednesday", 3}, {"th", 4},
        {"fri", 5},    {"Sa", 6},  {"T", std::nullopt}, {"", std::nullopt}, {"xx", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_weekday(c.text), c.expected) << "'" << c.text << "'";
}

TEST(ParseQuartzWeekday, ReadsOneToSevenFromSundayOrANameByItsFirstThreeLetters) {
    struct Case {
        std::string text;
        std::optional<Weekday> expected;
    };
    // Quartz counts from 1, so the result is one less than the digit: "1" is 0 and "7" is 6, with
    // 0 and 8 out of range. A name needs three letters here, so "Mo" is refused although
    // parse_weekday takes "mo".
    const std::vector<Case> cases{
        {"1", 0},  {"7", 6},  {"+2", 1}, {" 4 ", 3},       {"mon", 1},        {"Monday", 1},
        {"SAT", 6}, {"0", std::nullopt}, {"8", std::nullopt}, {"Mo", std::nullopt}, {"+", std::nullopt},
        {"-", std::nullopt}, {"", std::nullopt}, {"L", std::nullopt}, {"2#1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_quartz_weekday(c.text), c.expected) << "'" << c.text << "'";
}

TEST(ParseWeekdayList, ReadsRangesAndListsAsTheDaysTheyName) {
    struct Case {
        std::string text;
        std::optional<Days> expected;
    };
    // A wrapped range comes back sorted, not in the order walked: Fri-Mon covers 5, 6, 0, 1 and
    // gives 0, 1, 5, 6.
    const std::vector<Case> cases{
        {"Mon-Fri", Days{1, 2, 3, 4, 5}},
        {"mon\u2013fri", Days{1, 2, 3, 4, 5}},
        {"Monday through Friday", Days{1, 2, 3, 4, 5}},
        {"Fri-Mon", Days{0, 1, 5, 6}},
        {"Sun-Sun", Days{0}},
        {"Sat and Sun", Days{0, 6}},
        {"Mon,Wed Fri", Days{1, 3, 5}},
        {"Tues/Thurs", Days{2, 4}},
        {"mondays", Days{1}},
        {"Mon.", Days{1}},
        {"weekdays", Days{1, 2, 3, 4, 5}},
        {"weekends", Days{0, 6}},
        {"daily", Days{0, 1, 2, 3, 4, 5, 6}},
        {"every day", Days{0, 1, 2, 3, 4, 5, 6}},
        {"every Monday", Days{1}},
        // Anything that is not only days is not half-read.
        {"Mon-Fri 06:00", std::nullopt},
        {"monthly", std::nullopt},
        {"the first", std::nullopt},
        {"Mon-", std::nullopt},
        {"-Fri", std::nullopt},
        {"", std::nullopt},
        {"m", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_weekday_list(c.text), c.expected) << "'" << c.text << "'";
}

TEST(DayPhrase, NamesWholeWeeksWorkWeeksAndWeekends) {
    // Day 0 sorts first, yet the weekend is phrased with Saturday ahead. Four days in a row stay a
    // list, as does Fri to Mon, which is not joined across the week's end.
    EXPECT_EQ(day_phrase(Days{0, 1, 2, 3, 4, 5, 6}), "Daily");
    EXPECT_EQ(day_phrase(Days{0, 6}), "Sat and Sun");
    EXPECT_EQ(day_phrase(Days{1, 2, 3, 4, 5}), "Mon\u2013Fri");
    EXPECT_EQ(day_phrase(Days{0, 1, 5, 6}), "Sun, Mon, Fri, Sat");
    EXPECT_EQ(day_phrase(Days{1, 2, 3, 4}), "Mon, Tue, Wed, Thu");
    EXPECT_EQ(day_phrase(Days{3}), "Wed");
}

} // namespace
} // namespace quav::core::schedule
