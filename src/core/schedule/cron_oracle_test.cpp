// The cron describer against an independent reading of the same expressions: cron-parser (npm,
// pinned in package.json) computes four weeks of runs, and the sentence must name exactly the
// days and start time those runs fall on. (Lists of hours are written as "cron {}" by design,
// so the expressions here have one start time each.)
#include "base/json/full_value.hpp"
#include "core/schedule/cron.hpp"
#include "core/schedule/weekday.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdio>

namespace quav::core::schedule {
namespace {

TEST(DescribeCronAgainstCronParser, NamesTheDaysAndTimesTheRunsFallOn) {
    const std::vector<std::string> expressions{
        "0 9 * * 1-5",   "30 1 * * *",          "0 8 * * 6,0",     "15 10 * * MON,WED,FRI",
        "45 23 * * 0",   "0 6 * * 1,2,3,4,5,6", "5 4 * * SUN-TUE", "20 7 * * 3-6",
        "10 22 * * 5-6", "0 0 * * 7",           "59 12 * * 2-4",   "0 2 * * 1-5",
    };
    std::string command = fmt::format("node '{}/tests/fixtures/schedule/cron_oracle.cjs'", QUAV_SOURCE_DIR);
    for (const auto& expression : expressions) command += fmt::format(" '{}'", expression);
    FILE* oracle = ::popen(command.c_str(), "r");
    ASSERT_NE(oracle, nullptr);
    std::size_t checked = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, oracle) != nullptr) {
        const auto runs = nlohmann::json::parse(line);
        const auto expression = runs["expression"].get<std::string>();
        const auto times = runs["times"].get<std::vector<std::string>>();
        const auto days = runs["days"].get<std::vector<Weekday>>();
        const Schedule schedule = describe_cron(expression);
        SCOPED_TRACE(expression + " -> " + schedule.text);
        ASSERT_FALSE(times.empty());
        EXPECT_EQ(schedule.at, times.front());
        EXPECT_EQ(times.size(), 1u);
        const std::string phrase = days.size() == 7 ? std::string("Daily") : day_phrase(days);
        EXPECT_TRUE(schedule.text.starts_with(phrase + " at ")) << phrase;
        ++checked;
    }
    EXPECT_EQ(::pclose(oracle), 0) << "cron-parser is missing: run scripts/setup";
    EXPECT_EQ(checked, expressions.size());
}

} // namespace
} // namespace quav::core::schedule
