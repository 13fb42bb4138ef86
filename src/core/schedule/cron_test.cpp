/*
 * Checks that cron expressions become the right sentence, start time and zone, or fall back to
 * "cron {expression}". Tables of cases go through describe_cron_times for the Quartz form and
 * describe_cron for the five-field form, and one shared helper compares the result. The five-field
 * function converts its input and hands it to the Quartz one, so its cases also cover the shift in
 * weekday numbers. The last two tests cover the zone on described and refused expressions, and the
 * step parser by itself.
 */
#include "core/schedule/cron.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::schedule {
namespace {

struct CronCase {
    std::string expression;
    std::string text;
    // Set only when the sentence names one start time. It is nullopt for hourly and every-N
    // sentences and for the fallback.
    std::optional<std::string> at;
};

void expect_described(const Schedule& got, const CronCase& c, std::string_view expression) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.at, c.at);
    // The expression must come back exactly as given, with its spacing, although the sentence is
    // built from the split fields.
    EXPECT_EQ(got.cron, std::string(expression));
    EXPECT_TRUE(got.times.empty());
}

TEST(DescribeCronTimes, TurnsQuartzExpressionsIntoTheirSentences) {
    const std::vector<CronCase> cases{
        {"0 30 6 * * ?", "Daily at 06:30", "06:30"},
        {"0 30 1 * * ?", "Daily at 01:30", "01:30"},
        {"0 0 8 ? * MON-FRI", "Mon\u2013Fri at 08:00", "08:00"},
        {"0 0 8 ? * mon-fri", "Mon\u2013Fri at 08:00", "08:00"},
        {"0 0 8 ? * FRI-MON", "Sun, Mon, Fri, Sat at 08:00", "08:00"},
        {"0 0 8 ? * SUN-SUN", "Sun at 08:00", "08:00"},
        {"0 0 8 ? * 1,7", "Sat and Sun at 08:00", "08:00"},
        {"0 0 8 ? * SUN-SAT", "Daily at 08:00", "08:00"},
        {"0 0 8 ? * MON,WED,FRI", "Mon, Wed, Fri at 08:00", "08:00"},
        {"0 0 8 ? * 2-6/2", "Mon, Wed, Fri at 08:00", "08:00"},
        {"0 0 8 ? * */2", "Sun, Tue, Thu, Sat at 08:00", "08:00"},
        {"0 0 8 ? * */1", "Daily at 08:00", "08:00"},
        {"0 0 8 ? * MON/2", "Mon, Wed, Fri at 08:00", "08:00"},
        {"0 0 8 ? * FRI-MON/2", "Sun, Fri at 08:00", "08:00"},
        {"0 0 8 ? * 2#1", "2#1 at 08:00", "08:00"},
        {"0 0 8 ? * MON,", "MON, at 08:00", "08:00"},
        {"0 0 8 ? * 6L", "6L at 08:00", "08:00"},
        {"0 0 * * * ?", "Hourly at :00", std::nullopt},
        // Weekdays are named with every sentence, so a Monday job never reads as an every-day one.
        {"0 0 * ? * MON", "Hourly at :00 on Mon", std::nullopt},
        {"0 15 */2 ? * MON-FRI", "Every 2 hours at :15 on Mon\u2013Fri", std::nullopt},
        {"0 0/30 * ? * SAT,SUN", "Every 30 minutes on Sat and Sun", std::nullopt},
        {"0 0 * ? * 6L", "Hourly at :00 on 6L", std::nullopt},
        {"0 0 * ? * SUN-SAT", "Hourly at :00", std::nullopt},
        {"0 15 */2 * * ?", "Every 2 hours at :15", std::nullopt},
        {"0 0 */1 * * ?", "Hourly at :00", std::nullopt},
        {"0 0/30 * * * ?", "Every 30 minutes", std::nullopt},
        {"0 */1 * * * ?", "Every 1 minutes", std::nullopt},
        {"0 0 6 15 * ?", "Monthly on day 15 at 06:00", "06:00"},
        {"0 0 6 05 * ?", "Monthly on day 05 at 06:00", "06:00"},
        {"0 0 12 * * ? 2030", "Daily at 12:00", "12:00"},
        {"0 0 12 * * ? 2030 extra", "Daily at 12:00", "12:00"},
        {"  0\t0 12  * * ?  ", "Daily at 12:00", "12:00"},
        {"0\u00a00 12\u2003* * ?", "Daily at 12:00", "12:00"},
        // What has no sentence of its own keeps the expression.
        {"0 0 8 L * ?", "cron 0 0 8 L * ?", std::nullopt},
        {"0 0 8 1,15 * ?", "cron 0 0 8 1,15 * ?", std::nullopt},
        {"0 0 8 * 1 ?", "cron 0 0 8 * 1 ?", std::nullopt},
        {"0 0 6 15 * MON", "cron 0 0 6 15 * MON", std::nullopt},
        {"0 0 12 * *", "cron 0 0 12 * *", std::nullopt},
        {"0 0/30 8-17 * * ?", "cron 0 0/30 8-17 * * ?", std::nullopt},
        {"", "cron ", std::nullopt},
        // Fields no scheduler accepts are refused rather than read into an impossible time.
        {"0 75 6 * * ?", "cron 0 75 6 * * ?", std::nullopt},
        {"0 0 25 * * ?", "cron 0 0 25 * * ?", std::nullopt},
        {"60 0 6 * * ?", "cron 60 0 6 * * ?", std::nullopt},
        {"0 */0 * * * ?", "cron 0 */0 * * * ?", std::nullopt},
        {"0 */90 * * * ?", "cron 0 */90 * * * ?", std::nullopt},
        {"0 0 */24 * * ?", "cron 0 0 */24 * * ?", std::nullopt},
        {"0 0 6 32 * ?", "cron 0 0 6 32 * ?", std::nullopt},
        {"0 0 6 0 * ?", "cron 0 0 6 0 * ?", std::nullopt},
        {"0 0 8 ? * 0", "cron 0 0 8 ? * 0", std::nullopt},
        {"0 0 * ? * 8", "cron 0 0 * ? * 8", std::nullopt},
        {"0 0 8 ? * 2-8", "cron 0 0 8 ? * 2-8", std::nullopt},
        {"0 0 8 ? * 2/0", "cron 0 0 8 ? * 2/0", std::nullopt},
        {"0 0 8 ? * 99999999999", "cron 0 0 8 ? * 99999999999", std::nullopt},
    };
    for (const auto& c : cases) expect_described(describe_cron_times(c.expression, std::nullopt), c, c.expression);
}

TEST(DescribeCron, TurnsFiveFieldExpressionsIntoTheirSentences) {
    // Weekday numbers are converted with n % 7 + 1 before the Quartz reading. "5-7" becomes "6-1",
    // a range that wraps past Saturday and yields Sun, Fri, Sat. An 8 has to be refused before
    // that step, or it would turn into 2 and read as Monday. Six fields are refused here too: this
    // function does not pass a Quartz expression on.
    const std::vector<CronCase> cases{
        {"30 2 * * *", "Daily at 02:30", "02:30"},
        {"0 9 * * 1-5", "Mon\u2013Fri at 09:00", "09:00"},
        {"0 9 * * 0,6", "Sat and Sun at 09:00", "09:00"},
        {"0 9 * * 7", "Sun at 09:00", "09:00"},
        {"0 9 * * 5-7", "Sun, Fri, Sat at 09:00", "09:00"},
        {"0 0 * * MON", "Mon at 00:00", "00:00"},
        {"0 9 * * 1-5/2", "Mon, Wed, Fri at 09:00", "09:00"},
        {"0 9 * * */2", "Sun, Tue, Thu, Sat at 09:00", "09:00"},
        {"*/10 * * * *", "Every 10 minutes", std::nullopt},
        {"0 */3 * * *", "Every 3 hours at :00", std::nullopt},
        {"15 * * * *", "Hourly at :15", std::nullopt},
        {"0 0 1 * *", "Monthly on day 1 at 00:00", "00:00"},
        {"0 9 1 * *", "Monthly on day 1 at 09:00", "09:00"},
        {"0 9 1 * 1", "cron 0 9 1 * 1", std::nullopt},
        {"0 9 1 * 1-5", "cron 0 9 1 * 1-5", std::nullopt},
        {"*/15 * * * 1-5", "Every 15 minutes on Mon\u2013Fri", std::nullopt},
        {"0 0 1 1 *", "cron 0 0 1 1 *", std::nullopt},
        {"0 9 * *", "cron 0 9 * *", std::nullopt},
        {"0 0 9 * * ?", "cron 0 0 9 * * ?", std::nullopt},
        // Out of range: the original expression, not the converted one, is what the user sees.
        {"75 2 * * *", "cron 75 2 * * *", std::nullopt},
        {"0 24 * * *", "cron 0 24 * * *", std::nullopt},
        {"0 9 * * 8", "cron 0 9 * * 8", std::nullopt},
        {"0 9 * * 1-9", "cron 0 9 * * 1-9", std::nullopt},
        {"*/0 * * * *", "cron */0 * * * *", std::nullopt},
    };
    for (const auto& c : cases) expect_described(describe_cron(c.expression, std::nullopt), c, c.expression);
}

TEST(DescribeCron, KeepsTheZoneAsGivenOnEveryPath) {
    // Three different routes: a described expression, one with too few fields, and one that is
    // converted first and then refused for minute 75.
    for (const auto* expression : {"30 2 * * *", "0 9 * *", "75 2 * * *"}) {
        // Blanks are neither trimmed nor taken as a missing zone.
        EXPECT_EQ(describe_cron(expression, "  ").tz, "  ") << expression;
        EXPECT_EQ(describe_cron(expression, std::nullopt).tz, std::nullopt) << expression;
    }
    for (const auto* expression : {"0 30 6 * * ?", "0 0 12 * *"}) {
        EXPECT_EQ(describe_cron_times(expression, "Europe/Berlin").tz, "Europe/Berlin") << expression;
        // An empty zone stays a present, empty value, distinct from nullopt.
        EXPECT_EQ(describe_cron_times(expression, "").tz, "") << expression;
    }
}

TEST(ParseCronStep, AcceptsAStarOrNumberBeforeAndANumberAfter) {
    struct Case {
        std::string base, step;
        std::optional<std::uint32_t> expected;
    };
    // The base is only checked and does not affect the result: "0" with "5" gives 5. A step of 0
    // is accepted here because out_of_range refuses it earlier for minutes and hours. 4294967296
    // is one more than 32 bits can hold, so it counts as no number.
    const std::vector<Case> cases{
        {"*", "15", 15},   {"0", "5", 5},     {"+3", "+2", 2}, {"*", "0", 0},         {"", "5", std::nullopt},
        {"1-5", "2", std::nullopt}, {"*", "", std::nullopt}, {"*", "x", std::nullopt},
        {"*", "-1", std::nullopt},  {"*", "4294967296", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_cron_step(c.base, c.step), c.expected) << c.base << "/" << c.step;
}

} // namespace
} // namespace quav::core::schedule
