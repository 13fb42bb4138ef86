/*
 * Pins down which written times and offsets are accepted and what they become, with tables that
 * set refused spellings beside accepted ones.
 */
#include "core/schedule/time_of_day.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::schedule {
namespace {

TEST(NormalizeTime, ReadsTheWaysPeopleAndSchedulersWriteATime) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    // White space around the time may be any Unicode kind, such as U+00A0. "13:00pm" and "0:30am"
    // fail because a 12-hour clock runs from 1 to 12, and "99999999999:00" because its hour does
    // not fit 32 bits. "8" fails where "7am" passes: a bare hour needs the suffix.
    const std::vector<Case> cases{
        {"8:30", "08:30"},
        {" 08.30 ", "08:30"},
        {"\u00a008:30\u2003", "08:30"},
        {"0830", "08:30"},
        {"8:5", "08:05"},
        {"08:30:15", "08:30"},
        {"23:59", "23:59"},
        {"00:00", "00:00"},
        {"+8:30", "08:30"},
        // A 12-hour clock: the evening stays in the evening.
        {"7:30pm", "19:30"},
        {"7:30 PM", "19:30"},
        {"7.30 p.m.", "19:30"},
        {"8:30pm UTC", "20:30"},
        {"08:30:15 pm", "20:30"},
        {"12:15am", "00:15"},
        {"12:15pm", "12:15"},
        {"7am", "07:00"},
        {"11 PM", "23:00"},
        {"0830pm", "20:30"},
        {"13:00pm", std::nullopt},
        {"0:30am", std::nullopt},
        {"pm", std::nullopt},
        // A word that is no clock word is ignored, as are seconds.
        {"8:30 spam", "08:30"},
        {"830", std::nullopt},
        {"8", std::nullopt},
        {"24:00", std::nullopt},
        {"8:60", std::nullopt},
        {"08:", std::nullopt},
        {":30", std::nullopt},
        {"-8:30", std::nullopt},
        {"noon", std::nullopt},
        {"", std::nullopt},
        {"99999999999:00", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_time(c.text), c.expected) << "'" << c.text << "'";
}

// Formatting does no range check, so 25:75 comes out as given; normalize_time has to check before
// it calls.
TEST(FormatHhMm, PadsToTwoDigitsAndWritesLargerValuesWhole) {
    EXPECT_EQ(format_hh_mm(6, 5), "06:05");
    EXPECT_EQ(format_hh_mm(25, 75), "25:75");
    EXPECT_EQ(format_hh_mm(100, 0), "100:00");
}

TEST(ParseUtcOffset, ReadsSignHoursAndMinutes) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> expected;
    };
    // "Z0130" shows that a first character other than "-" counts as plus: 1 * 3600 + 30 * 60 =
    // 5400. "+5" has one digit where two are needed.
    const std::vector<Case> cases{
        {"+05:30", 19800}, {"-0800", -28800}, {"+05", 18000},       {"Z0130", 5400},
        {"+5", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {"\u22120800", std::nullopt},
        {"+05:30:99", 19800},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_utc_offset(c.text), c.expected) << "'" << c.text << "'";
}

} // namespace
} // namespace quav::core::schedule
