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

// A recovery record's time read back: exactly the stored form, each moment as written, and
// nothing that only looks like one.
TEST(Timestamp, SecondsAreReadBackOnlyFromTheStoredForm) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> seconds;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2026-03-01T09:05:09Z", 1772355909},
        {"2000-02-29T00:00:00Z", 951782400},
        {"2100-02-28T23:59:59Z", 4107542399},
        {"2100-03-01T00:00:00Z", 4107542400},
        {"9999-12-31T23:59:59Z", 253402300799},
        {"2100-02-29T00:00:00Z", std::nullopt}, // 2100 is no leap year
        {"2026-02-30T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-03-01T24:00:00Z", std::nullopt},
        {"2026-03-01T09:60:00Z", std::nullopt},
        {"1969-12-31T23:59:59Z", std::nullopt},
        {"2026-03-01 09:05:09Z", std::nullopt},
        {"2026-03-01T09:05:09", std::nullopt},
        {"2026-03-01T09:05:09+00:00", std::nullopt},
        {"+026-03-01T09:05:09Z", std::nullopt},
        {"t", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(seconds_from_timestamp(c.text), c.seconds) << c.text;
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
