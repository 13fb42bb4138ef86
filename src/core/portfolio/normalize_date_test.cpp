/*
 * Checks normalize_date in two ways: a table of written forms, each read as both the first and the
 * last day of its period, and a sweep over the accepted years against std::chrono. The table
 * covers spelling, signs, range limits and refusals; the sweep covers month lengths and leap
 * years.
 */
#include "core/portfolio/normalize_date.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>

namespace quav::core::portfolio {
namespace {

TEST(NormalizeDate, ReadsYearsMonthsQuartersAndDaysAsTheirFirstOrLastDay) {
    struct Case {
        std::string_view text;
        std::optional<std::string> first;
        std::optional<std::string> last;
    };
    // The less obvious rows: "02024" passes because leading zeros do not change the number, and
    // "2024-Q4-99" because nothing after a quarter is read. "-2024" fails on the empty piece
    // before its hyphen, and "2024-+-1" because a lone plus holds no digits. February has 28 days
    // in 1900 and 29 in 2000, by the century rule.
    const Case cases[] = {
        {"2024", "2024-01-01", "2024-12-31"},
        {"\t2024\n", "2024-01-01", "2024-12-31"},
        {" 2024 ", "2024-01-01", "2024-12-31"},
        {"+2024", "2024-01-01", "2024-12-31"},
        {"02024", "2024-01-01", "2024-12-31"},
        {"2024-Q1", "2024-01-01", "2024-03-31"},
        {"2024-Q2", "2024-04-01", "2024-06-30"},
        {"2024-q3", "2024-07-01", "2024-09-30"},
        {"2024-Q4-99", "2024-10-01", "2024-12-31"},
        {"2027-06", "2027-06-01", "2027-06-30"},
        {"2024-02", "2024-02-01", "2024-02-29"},
        {"1900-02", "1900-02-01", "1900-02-28"},
        {"2000-02", "2000-02-01", "2000-02-29"},
        {"2024/5/7", "2024-05-07", "2024-05-07"},
        {"2024-05-17T08:30", "2024-05-17", "2024-05-17"},
        {"2024-02-29", "2024-02-29", "2024-02-29"},
        {"1900", "1900-01-01", "1900-12-31"},
        {"2200-12-31", "2200-12-31", "2200-12-31"},
        {"", std::nullopt, std::nullopt},
        {"1899", std::nullopt, std::nullopt},
        {"2201", std::nullopt, std::nullopt},
        {"2024-13", std::nullopt, std::nullopt},
        {"2024-00", std::nullopt, std::nullopt},
        {"2023-02-29", std::nullopt, std::nullopt},
        {"2024-04-31", std::nullopt, std::nullopt},
        {"2024-05-", std::nullopt, std::nullopt},
        {"2024--05", std::nullopt, std::nullopt},
        {"2024-Q", std::nullopt, std::nullopt},
        {"2024-Q5", std::nullopt, std::nullopt},
        {"2024-Q0", std::nullopt, std::nullopt},
        {"Q2-2024", std::nullopt, std::nullopt},
        {"June 2024", std::nullopt, std::nullopt},
        {"2024-05-x1", std::nullopt, std::nullopt},
        {"-2024", std::nullopt, std::nullopt},
        {"2024-+-1", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalize_date(c.text, PeriodDay::first), c.first) << c.text;
        EXPECT_EQ(normalize_date(c.text, PeriodDay::last), c.last) << c.text;
    }
}

// Every day of the accepted years against the calendar of the standard library.
TEST(NormalizeDate, AcceptsExactlyTheDaysOfTheCalendar) {
    for (int year = 1900; year <= 2200; ++year) {
        for (unsigned month = 1; month <= 12; ++month) {
            const std::chrono::year_month_day_last end{std::chrono::year(year) / std::chrono::month(month) /
                                                       std::chrono::last};
            const unsigned length = static_cast<unsigned>(end.day());
            // Running to 32 gives each month at least one day that must be refused: 30, 31 and 32
            // in a February of 29 days, only 32 in a month of 31.
            for (unsigned day = 1; day <= 32; ++day) {
                // The text is written without padding, "2024-5-7", while the expected result is
                // padded, so the sweep checks the rewriting too.
                const std::string text = fmt::format("{}-{}-{}", year, month, day);
                const auto read = normalize_date(text, PeriodDay::first);
                if (day <= length) {
                    EXPECT_EQ(read, fmt::format("{:04}-{:02}-{:02}", year, month, day)) << text;
                } else {
                    EXPECT_EQ(read, std::nullopt) << text;
                }
            }
            // The last day asked of a whole month must agree with the library's month length.
            EXPECT_EQ(normalize_date(fmt::format("{}-{:02}", year, month), PeriodDay::last),
                      fmt::format("{:04}-{:02}-{:02}", year, month, length));
        }
    }
}

} // namespace
} // namespace quav::core::portfolio
