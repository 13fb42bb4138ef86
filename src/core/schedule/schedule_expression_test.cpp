/*
 * Runs tables of expressions and short texts through the three functions and compares whole
 * results. For expressions, a row lists what every field of the schedule should hold, and one
 * helper compares them. The smaller tables take the two finders on their own, without the cron and
 * weekly describers behind them, so a fault in scanning shows apart from a fault in wording.
 */
#include "core/schedule/schedule_expression.hpp"

#include <gtest/gtest.h>

namespace quav::core::schedule {
namespace {

// Rows fill this in order: sentence, start, times, zone, cron. An empty pair of braces stands for
// an absent optional or an empty list.
struct Expected {
    std::string_view text;
    std::optional<std::string> at;
    std::vector<std::string> times;
    std::optional<std::string> tz;
    std::optional<std::string> cron;
};

// The checks are EXPECTs, so one wrong field does not hide the others, and the expression labels
// the failure.
void expect_schedule(const Schedule& schedule, const Expected& expected, std::string_view expression) {
    EXPECT_EQ(schedule.text, expected.text) << expression;
    EXPECT_EQ(schedule.at, expected.at) << expression;
    EXPECT_EQ(schedule.times, expected.times) << expression;
    EXPECT_EQ(schedule.tz, expected.tz) << expression;
    EXPECT_EQ(schedule.cron, expected.cron) << expression;
}

TEST(DescribeScheduleExpression, RecognisesEachForm) {
    struct Case {
        std::string_view expression;
        // None means the caller gave no zone; an empty string is a zone that is present, and the
        // row with the empty expression expects it back as such.
        std::optional<std::string_view> tz;
        Expected expected;
    };
    // Wrapped cron rows with six fields expect the source text in the cron field, capitals
    // included, and rate rows expect no zone even where one is passed. The JAN MON row shows the
    // rebuilt fields in its sentence: a 0 in front, no year, month in lower case and weekday in
    // capitals. Free texts with "hour" or "minute" keep their wording and have no start time,
    // whereas "monthly at 06:00" keeps its wording and still gives 06:00.
    const Case cases[] = {
        {"cron(0 12 * * ? *)", "UTC", {"Daily at 12:00", "12:00", {}, "UTC", "cron(0 12 * * ? *)"}},
        {"cron(15 10 ? * MON-FRI *)",
         "UTC",
         {"Mon\u2013Fri at 10:15", "10:15", {}, "UTC", "cron(15 10 ? * MON-FRI *)"}},
        {"cron(0/15 * * * ? *)", "UTC", {"Every 15 minutes", {}, {}, "UTC", "cron(0/15 * * * ? *)"}},
        {"Rate(5 Minutes)", "UTC", {"Every 5 minutes", {}, {}, {}, "Rate(5 Minutes)"}},
        {"0 9 * * 1-5", "Europe/London", {"Mon\u2013Fri at 09:00", "09:00", {}, "Europe/London", "0 9 * * 1-5"}},
        {"0 0 12 * * ?", std::nullopt, {"Daily at 12:00", "12:00", {}, {}, "0 0 12 * * ?"}},
        {"every day 02:00", "UTC", {"Daily at 02:00", "02:00", {}, "UTC", {}}},
        {"Mon,Wed 08:30 and 17:00", std::nullopt, {"Mon, Wed at 08:30, 17:00", "08:30", {"08:30", "17:00"}, {}, {}}},
        {"At 10:00 on business days", "CET", {"At 10:00 on business days", "10:00", {}, "CET", {}}},
        {"every 24 hours", "UTC", {"every 24 hours", {}, {}, "UTC", {}}},
        {"On demand", std::nullopt, {"On demand", {}, {}, {}, {}}},
        // EventBridge's own examples.
        {"cron(0 10 * * ? *)", "UTC", {"Daily at 10:00", "10:00", {}, "UTC", "cron(0 10 * * ? *)"}},
        {"cron(15 12 * * ? *)", "UTC", {"Daily at 12:15", "12:15", {}, "UTC", "cron(15 12 * * ? *)"}},
        {"cron(0 18 ? * MON-FRI *)", "UTC", {"Mon\u2013Fri at 18:00", "18:00", {}, "UTC", "cron(0 18 ? * MON-FRI *)"}},
        {"cron(0 8 1 * ? *)", "UTC", {"Monthly on day 1 at 08:00", "08:00", {}, "UTC", "cron(0 8 1 * ? *)"}},
        {"rate(1 hour)", "UTC", {"Every 1 hour", {}, {}, {}, "rate(1 hour)"}},
        {"rate(7 days)", std::nullopt, {"Every 7 days", {}, {}, {}, "rate(7 days)"}},
        // Edges: letter case, wrong field counts, an undescribable cron, empty forms.
        {"CRON(0 12 * * ? *)", "UTC", {"Daily at 12:00", "12:00", {}, "UTC", "CRON(0 12 * * ? *)"}},
        {"cron(0 12 * * ?)", "UTC", {"cron(0 12 * * ?)", {}, {}, "UTC", {}}},
        {"cron(0 12 ? JAN MON *)", "UTC", {"cron 0 0 12 ? jan MON", {}, {}, "UTC", "cron(0 12 ? JAN MON *)"}},
        {"rate()", "UTC", {"Every ", {}, {}, {}, "rate()"}},
        {"hourly", std::nullopt, {"hourly", {}, {}, {}, {}}},
        {"every 30 minutes from 08:00", "UTC", {"every 30 minutes from 08:00", {}, {}, "UTC", {}}},
        {"hourly at 10:15", std::nullopt, {"hourly at 10:15", {}, {}, {}, {}}},
        {"daily at 25:00", std::nullopt, {"daily at 25:00", {}, {}, {}, {}}},
        {"nightly 01:30", " CET ", {"nightly 01:30", "01:30", {}, "CET", {}}},
        {"", "", {"", {}, {}, "", {}}},
        {" \t ", std::nullopt, {"", {}, {}, {}, {}}},
        // Faults once made: a word that only begins like a day, a range read as its two ends,
        // and an evening time read as the morning.
        {"monthly at 06:00", std::nullopt, {"monthly at 06:00", "06:00", {}, {}, {}}},
        {"Mon-Fri 08:00", std::nullopt, {"Mon\u2013Fri at 08:00", "08:00", {}, {}, {}}},
        {"Mon to Fri at 08:00", std::nullopt, {"Mon\u2013Fri at 08:00", "08:00", {}, {}, {}}},
        {"Sat through Mon 06:00", std::nullopt, {"Sun, Mon, Sat at 06:00", "06:00", {}, {}, {}}},
        {"daily at 7:30pm", std::nullopt, {"Daily at 19:30", "19:30", {}, {}, {}}},
        {"daily at 7:30 PM", std::nullopt, {"Daily at 19:30", "19:30", {}, {}, {}}},
        {"daily at 12:15am", std::nullopt, {"Daily at 00:15", "00:15", {}, {}, {}}},
        {"daily at 7:30 pmx", std::nullopt, {"Daily at 07:30", "07:30", {}, {}, {}}},
    };
    for (const Case& c : cases)
        expect_schedule(describe_schedule_expression(c.expression, c.tz), c.expected, c.expression);
}

TEST(FindTimeTokens, TakesRunsWithAColonLongerThanThreeBytes) {
    // The row "9:3 :15 1200 08.30" fails in every piece: two runs are three bytes long, 1200 has
    // no colon, and the dot cuts 08.30 into two runs without one. A suffix counts as a whole word,
    // so "am" is joined to 9:00 across the blank but not taken from amber.
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"9:30 and 17:45:00", {"9:30", "17:45:00"}},
        {"9:3 :15 1200 08.30", {}},
        {"at 7:30pm, 9:00 am", {"7:30pm", "9:00am"}},
        {"7:30 amber", {"7:30"}},
        {"", {}},
    };
    for (const auto& [text, tokens] : cases) EXPECT_EQ(find_time_tokens(text), tokens) << text;
}

TEST(FindWeekdays, ReadsWholeDayWordsAndRanges) {
    // Sunday is 0 and Saturday 6. Repeats stay, so "mon-mon" gives eight entries with Monday at
    // both ends. In "mon - 5 - fri" the digit breaks the range and leaves the two days named, and
    // in the row with clock times "to" follows a number, so sat stands alone.
    const std::pair<std::string_view, std::vector<Weekday>> cases[] = {
        {"monday, mon. tues we", {1, 1, 2, 3}},
        {"mon,wed mon", {1, 3, 1}},
        {"monthly", {}},
        {"sunshine and thunder", {}},
        {"mon-fri", {1, 2, 3, 4, 5}},
        {"mon \u2013 wed", {1, 2, 3}},
        {"fri to mon", {5, 6, 0, 1}},
        {"tue through thu", {2, 3, 4}},
        {"from 08:00 to 17:00 on sat", {6}},
        {"mon - 5 - fri", {1, 5}},
        {"mon-mon", {1, 2, 3, 4, 5, 6, 0, 1}},
        {"saturdays and sundays", {6, 0}},
    };
    for (const auto& [text, days] : cases) EXPECT_EQ(find_weekdays(text), days) << text;
}

} // namespace
} // namespace quav::core::schedule
