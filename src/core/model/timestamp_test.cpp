// Stored moments: the UTC form and the normalised form of foreign date-times.
#include "core/model/timestamp.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace quav::core::model {
namespace {

TEST(Timestamp, EveryFieldIsPaddedAndDatesFollowTheGregorianCalendar) {
    struct Case {
        std::uint64_t seconds;
        std::string expected;
    };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1772355909, "2026-03-01T09:05:09Z"},
        {951782400, "2000-02-29T00:00:00Z"},  // a leap day of a year divisible by 400
        {4107542399, "2100-02-28T23:59:59Z"}, // 2100 is no leap year
        {4107542400, "2100-03-01T00:00:00Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
        {253402300800, "10000-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(timestamp_from_seconds(c.seconds), c.expected) << c.seconds;
    EXPECT_TRUE(std::regex_match(now_timestamp(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

TEST(Timestamp, NormalizeCutsDatedTextsAndLeavesOthersTrimmed) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"2024-05-01T12:30:45.123Z", "2024-05-01 12:30:45"},
        {" 2024-05-01 ", "2024-05-01 00:00:00"},
        {"2024-05-01T12:30", "2024-05-01 12:30"},
        {"05/01/2024", "05/01/2024"},
        {"20240501", "20240501"},
        {" 2024-5-12 10:00 ", "2024-5-12 10:00"},
        {"", ""},
        {" \t ", ""},
        // Nineteen characters, not bytes.
        {"2024-05-01Tééééééééé", "2024-05-01 éééééééé"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_timestamp(c.text), c.expected) << c.text;
}

} // namespace
} // namespace quav::core::model
