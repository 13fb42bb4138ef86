/*
 * Checks how lifecycle_roadmap turns the dated properties of a model into rows, phases, milestones
 * and a date range. The tests build small models with ModelBuilder, pass them along with a fixed
 * moment in seconds, and compare the result with written-out dates, so the outcome does not depend
 * on the clock. Two tests walk a table of cases, one compares the JSON text, and the last mixes
 * owners, decisions and drafts in a single model.
 */
#include "core/portfolio/lifecycle_roadmap.hpp"

#include "core/portfolio/portfolio_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::portfolio {
namespace {

using testing::ModelBuilder;
using testing::Properties;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// 2026-06-15T12:00:00Z, so "this year" is 2026 unless a case says otherwise.
constexpr std::int64_t kMidJune2026 = 1781524800;

// Joins the phases into one string, so a single comparison covers their states, dates, order and
// number; a row without phases gives an empty string.
std::string phases_of(const RoadmapRow& row) {
    std::string text;
    for (const auto& phase : row.phases) text += phase.state + " " + phase.start + ".." + phase.end + ";";
    return text;
}

// A start date reads as the first day of its period and a retirement as the last: retire "2025"
// closes on 2025-12-31. A live phase with nothing after it runs to the end of the roadmap. A
// sunset before the live date, as in the third case, leaves no live phase, while plan and live on
// the same day still give a building phase of that one day.
TEST(LifecycleRoadmap, BuildsPhasesFromTheFourDates) {
    struct Case {
        Properties properties;
        std::string phases;
        std::vector<Milestone> milestones;
    };
    const Case cases[] = {
        {{{"lifecycle.live", "2024-01-01"}}, "live 2024-01-01..2027-12-31;", {}},
        {{{"lifecycle.plan", "2024-03"}, {"lifecycle.live", "2024-03-01"}},
         "building 2024-03-01..2024-03-01;live 2024-03-01..2027-12-31;",
         {}},
        {{{"lifecycle.live", "2024-06-01"}, {"lifecycle.sunset", "2024-01-01"}, {"lifecycle.retire", "2025"}},
         "phasing out 2024-01-01..2025-12-31;",
         {{"2025-12-31", "Retired"}}},
        {{{"lifecycle.live", "2023"}, {"lifecycle.retire", "2026-Q2"}},
         "live 2023-01-01..2026-06-30;",
         {{"2026-06-30", "Retired"}}},
        {{{"lifecycle.plan", "2022"},
          {"lifecycle.live", "2023"},
          {"lifecycle.sunset", "2025"},
          {"lifecycle.retire", "2026"}},
         "building 2022-01-01..2023-01-01;live 2023-01-01..2025-01-01;phasing out 2025-01-01..2026-12-31;",
         {{"2026-12-31", "Retired"}}},
    };
    for (const Case& c : cases) {
        const auto roadmap = lifecycle_roadmap(
            ModelBuilder{}.element("x", ElementKind::application, "X", c.properties).model, kMidJune2026);
        // Stops the test on a wrong row count, because the checks below index the first row.
        ASSERT_EQ(roadmap.rows.size(), 1u);
        EXPECT_EQ(phases_of(roadmap.rows[0]), c.phases);
        EXPECT_EQ(roadmap.rows[0].milestones, c.milestones);
        EXPECT_EQ(roadmap.end, "2027-12-31");
    }
}

TEST(LifecycleRoadmap, RangeIsEmptyWithoutPhasesOrMilestones) {
    const auto nothing =
        lifecycle_roadmap(ModelBuilder{}.element("x", ElementKind::application, "X").model, kMidJune2026);
    EXPECT_EQ(to_json_roadmap(nothing), R"({"start":"","end":"","rows":[],"milestones":[]})");
    // A plan date alone makes a row but nothing to draw, so the range stays empty: the page
    // must say so rather than scale a timeline over no dates.
    const auto plans_only = lifecycle_roadmap(
        ModelBuilder{}.element("x", ElementKind::application, "X", {{"lifecycle.plan", "2027"}}).model, kMidJune2026);
    EXPECT_EQ(to_json_roadmap(plans_only),
              R"({"start":"","end":"","rows":[{"id":"x","name":"X","kind":"application","lane":"Application",)"
              R"("phases":[],"milestones":[]}],"milestones":[]})");
}

// The range ends on 31 December of the year after the larger year. With retire 2030-Q1 the last
// date beats 2026 and gives 2031-12-31; with 2019-05-01 this year wins and gives 2027-12-31. At
// -1, the last second of 1969, 2019 is the larger year, so the end is 2020-12-31.
TEST(LifecycleRoadmap, EndsAYearAfterTheLaterOfThisYearAndTheLastDate) {
    struct Case {
        Properties properties;
        std::int64_t now;
        std::string start;
        std::string end;
    };
    const Case cases[] = {
        {{{"lifecycle.retire", "2030-Q1"}, {"lifecycle.live", "2028"}}, kMidJune2026, "2028-01-01", "2031-12-31"},
        {{{"lifecycle.retire", "2019-05-01"}}, kMidJune2026, "2019-05-01", "2027-12-31"},
        {{{"lifecycle.retire", "2019-05-01"}}, -1, "2019-05-01", "2020-12-31"},
        // The first second of 2024 is in 2024, which mean Gregorian years would still count as 2023.
        {{{"lifecycle.retire", "2020"}}, 1704067200, "2020-12-31", "2025-12-31"},
        {{{"lifecycle.retire", "2020"}}, 1704067199, "2020-12-31", "2024-12-31"},
    };
    for (const Case& c : cases) {
        const auto roadmap =
            lifecycle_roadmap(ModelBuilder{}.element("x", ElementKind::application, "X", c.properties).model, c.now);
        EXPECT_EQ(roadmap.start, c.start) << c.now;
        EXPECT_EQ(roadmap.end, c.end) << c.now;
    }
}

TEST(LifecycleRoadmap, GroupsLanesWithoutCaseAndOrdersMilestones) {
    ModelBuilder builder;
    builder.element("team", ElementKind::team, "sales")
        .element("b", ElementKind::application, "B", {{"owner", "Sales"}, {"lifecycle.live", "2025"}})
        .element("a", ElementKind::application, "A", {{"lifecycle.live", "2024"}})
        .element("c", ElementKind::table, "C", {{"lifecycle.retire", "2025"}}, std::nullopt)
        .element("d", ElementKind::application, "D", {{"lifecycle.live", "2023"}})
        .element("adr-late", ElementKind::decision, "Use queues", {{"adr.date", "2025-02"}})
        .element("adr-early", ElementKind::decision, "Adopt cloud", {{"adr.date", "2021-Q3"}})
        .element("adr-none", ElementKind::decision, "Undated", {{"adr.date", "someday"}})
        .element("not-adr", ElementKind::application, "Not a decision", {{"adr.date", "2020"}})
        .link(RelKind::owned_by, "a", "team")
        .link(RelKind::owned_by, "d", "team")
        .draft("Cutover", "2025-Q1")
        .draft("Open", std::nullopt);
    const auto roadmap = lifecycle_roadmap(builder.model, kMidJune2026);
    std::vector<std::string> rows;
    for (const auto& row : roadmap.rows) rows.push_back(row.lane + ":" + row.id);
    // Lanes compare without case, so "sales" and "Sales" form one group whose rows go by start
    // date: 2023, 2024, 2025. Each row keeps its own spelling of the lane, and the ownerless table
    // falls under "Data".
    EXPECT_EQ(rows, (std::vector<std::string>{"Data:c", "sales:d", "sales:a", "Sales:b"}));
    // Decision dates read as the first day and draft dates as the last: 2021-Q3 becomes
    // 2021-07-01, 2025-Q1 becomes 2025-03-31. The undated decision, the open draft and the
    // application with an adr.date add nothing.
    EXPECT_EQ(roadmap.milestones,
              (std::vector<Milestone>{
                  {"2021-07-01", "Adopt cloud"}, {"2025-02-01", "Use queues"}, {"2025-03-31", "Draft: Cutover"}}));
    // A milestone sets the start here, ahead of the first phase on 2023-01-01.
    EXPECT_EQ(roadmap.start, "2021-07-01");
}

} // namespace
} // namespace quav::core::portfolio
