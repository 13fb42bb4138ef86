/*
 * Checks the findings rule by rule, then together, and the horizon date on its own. Two tests run
 * tables of cases over a model with one element and compare the wording of each alert. A third
 * builds a linked model in which usage, ownership, drafts and severity order all matter, and also
 * compares keys and JSON. Days are passed in as text, so no result depends on the clock.
 */
#include "core/portfolio/portfolio_findings.hpp"

#include "core/portfolio/portfolio_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::portfolio {
namespace {

using testing::ModelBuilder;
using testing::Properties;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// "rule: text" per finding, in the order found.
std::vector<std::string> described(const std::vector<PortfolioAlert>& alerts) {
    std::vector<std::string> lines;
    for (const auto& alert : alerts) lines.push_back(alert.rule + ": " + alert.text);
    return lines;
}

// The model holds just this element, without links or drafts, so an owner can come only from its
// own properties and nothing counts as using it.
std::vector<std::string> findings_of(ElementKind kind, Properties properties, std::string_view today) {
    return described(portfolio_findings(ModelBuilder{}.element("x", kind, "X", properties).model, today));
}

// From 2024-06-01 the horizon is 2024-08-30: 29 days to the end of June, 31 in July and 30 in
// August. A retirement on that day warns and one on 2024-08-31 does not. The day of retirement
// itself is still a warning, and the day after it is critical. The last case finds nothing, since
// "soon" is no date yet still counts as a retirement text for the elimination rule.
TEST(PortfolioFindings, RetirementAgainstTodayAndTheNinetyDayHorizon) {
    struct Case {
        Properties properties;
        std::string_view today;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {{{"lifecycle.retire", "2024-05-31"}},
         "2024-06-01",
         {"past-retirement: X was due to retire on 2024-05-31 but is still in the model."}},
        {{{"lifecycle.retire", "2024-06-01"}},
         "2024-06-01",
         {"end-of-life: X retires on 2024-06-01: check what still depends on it."}},
        {{{"lifecycle.retire", "2024-08-30"}},
         "2024-06-01",
         {"end-of-life: X retires on 2024-08-30: check what still depends on it."}},
        {{{"lifecycle.retire", "2024-08-31"}}, "2024-06-01", {}},
        {{{"lifecycle.retire", "2024"}},
         "2024-11-15",
         {"end-of-life: X retires on 2024-12-31: check what still depends on it."}},
        {{{"lifecycle.retire", "2024"}},
         "2025-01-02",
         {"past-retirement: X was due to retire on 2024-12-31 but is still in the model."}},
        {{{"lifecycle.retire", "2024"}, {"lifecycle", "live"}},
         "2025-01-02",
         {"past-retirement: X was due to retire on 2024-12-31 but is still live."}},
        {{{"lifecycle.retire", "2024"}, {"lifecycle", ""}},
         "2025-01-02",
         {"past-retirement: X was due to retire on 2024-12-31 but is still in the model."}},
        {{{"lifecycle.retire", "2020"}, {"lifecycle", "retired"}}, "2024-06-01", {}},
        {{{"lifecycle.retire", "2020"}, {"lifecycle", "Retired"}},
         "2024-06-01",
         {"past-retirement: X was due to retire on 2020-12-31 but is still Retired."}},
        // A retired element retiring soon still warns: the rule looks at the date only.
        {{{"lifecycle.retire", "2024-07-01"}, {"lifecycle", "retired"}},
         "2024-06-01",
         {"end-of-life: X retires on 2024-07-01: check what still depends on it."}},
        {{{"lifecycle.retire", "soon"}, {"apm.time", "eliminate"}}, "2024-06-01", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findings_of(ElementKind::application, c.properties, c.today), c.found) << c.today;
}

// Letter case matters for some properties and not for others: health.status "Failed" raises
// nothing, while criticality "HIGH" and apm.time "Eliminate" are recognised. A database is not
// application-like, so its criticality is ignored. Reads of "00" are not "0", costs of "0" and
// "lots" give no positive amount, and an empty lifecycle.retire is enough to stop the elimination
// alert.
TEST(PortfolioFindings, RunsCriticalityCostAndEliminationChecks) {
    struct Case {
        ElementKind kind;
        Properties properties;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {ElementKind::pipeline,
         {{"health.status", "failed"}, {"health.last_run", "2024-05-30 02:00"}},
         {"failed-run: X: the last run failed (2024-05-30 02:00)."}},
        {ElementKind::pipeline, {{"health.status", "failed"}}, {"failed-run: X: the last run failed."}},
        {ElementKind::pipeline, {{"health.status", "Failed"}}, {}},
        {ElementKind::service,
         {{"apm.criticality", "Mission Critical"}},
         {"critical-without-owner: X is Mission Critical but has no owner."}},
        {ElementKind::service, {{"apm.criticality", "HIGH"}}, {"critical-without-owner: X is HIGH but has no owner."}},
        {ElementKind::service, {{"apm.criticality", "mission-critical"}, {"owner", "Ops"}}, {}},
        {ElementKind::database, {{"apm.criticality", "Mission Critical"}}, {}},
        {ElementKind::service, {{"apm.criticality", "medium"}}, {}},
        {ElementKind::table,
         {{"usage.reads", "0"}, {"cost.annual", "12k"}},
         {"unused-with-cost: X costs 12k a year but nothing read it in the last ? days."}},
        {ElementKind::table,
         {{"usage.reads", "0"}, {"cost.annual", "12k"}, {"usage.window_days", "30"}},
         {"unused-with-cost: X costs 12k a year but nothing read it in the last 30 days."}},
        {ElementKind::table, {{"usage.reads", "0"}, {"cost.annual", "0"}}, {}},
        {ElementKind::table, {{"usage.reads", "0"}, {"cost.annual", "lots"}}, {}},
        {ElementKind::table, {{"usage.reads", "00"}, {"cost.annual", "12k"}}, {}},
        {ElementKind::application,
         {{"apm.time", "Eliminate"}},
         {"eliminate-without-date: X is marked to eliminate but has no retirement date."}},
        {ElementKind::application, {{"apm.time", "eliminate"}, {"lifecycle", "sunset"}}, {}},
        {ElementKind::application, {{"apm.time", "eliminate"}, {"lifecycle.retire", ""}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(findings_of(c.kind, c.properties, "2024-06-01"), c.found);
}

TEST(PortfolioFindings, UsageOwnersAndDraftsThenOrdersByLevel) {
    // Each element sets up one outcome. "old" is the target of a data flow and so counts as used,
    // while "read-only-source" is only the source of a link and does not. "child" has no owner of
    // its own but sits under "parent", whose owner covers it; "w1" has neither. "crit" is added
    // last among the elements to show that severity goes before model order.
    ModelBuilder builder;
    builder.element("team", ElementKind::team, "Team")
        .element("old", ElementKind::table, "Old", {{"certification", "deprecated"}})
        .element("read-only-source", ElementKind::table, "Source", {{"certification", "deprecated"}})
        .element("sink", ElementKind::table, "Sink")
        .element("parent", ElementKind::software_system, "Parent", {{"owner", "Finance"}})
        .element("child", ElementKind::service, "Child", {{"apm.criticality", "high"}}, "parent")
        .element("w1", ElementKind::service, "W1", {{"apm.criticality", "high"}})
        .element("info", ElementKind::application, "Info", {{"apm.time", "eliminate"}})
        .element("w2", ElementKind::service, "W2", {{"lifecycle.retire", "2024-06"}})
        .element("crit", ElementKind::pipeline, "Crit", {{"health.status", "failed"}})
        .link(RelKind::data_flow, "sink", "old")
        .link(RelKind::reads, "read-only-source", "sink")
        .draft("Q1 plan", "2024-Q1")
        .draft("Later", "2024-Q2")
        .draft("Undated", std::nullopt);
    const auto found = portfolio_findings(builder.model, "2024-04-01");
    // W1 comes before W2 because both are warnings and keep model order, while Info, added between
    // them, drops behind as an info alert. W2 retires exactly on the horizon: 2024-04-01 plus 90
    // days is 2024-06-30. Of the drafts only "Q1 plan" is overdue; "Later" is due on 2024-06-30
    // and "Undated" has no date.
    EXPECT_EQ(described(found), (std::vector<std::string>{
                                    "failed-run: Crit: the last run failed.",
                                    "deprecated-in-use: Old is deprecated but still used.",
                                    "critical-without-owner: W1 is high but has no owner.",
                                    "end-of-life: W2 retires on 2024-06-30: check what still depends on it.",
                                    "eliminate-without-date: Info is marked to eliminate but has no retirement date.",
                                    "draft-overdue: The draft \u201cQ1 plan\u201d was due on 2024-03-31.",
                                }));
    // A key is the rule, a colon and the element id, so a draft alert, which has no element, ends
    // at the colon.
    EXPECT_EQ(found.back().key, "draft-overdue:");
    EXPECT_EQ(found.back().element, std::nullopt);
    // On its due date, 2024-03-31, the draft is not overdue yet.
    EXPECT_TRUE(std::ranges::none_of(portfolio_findings(builder.model, "2024-03-31"),
                                     [](const auto& alert) { return alert.rule == "draft-overdue"; }));
    // Takes one alert with an element and one without, to cover both forms of the member. The
    // curly quotes are expected as plain characters, not as escapes.
    EXPECT_EQ(
        to_json_alert_list({found.front(), found.back()}),
        R"([{"key":"failed-run:crit","level":"critical","rule":"failed-run","element":"crit","text":"Crit: the last run failed."},)"
        R"({"key":"draft-overdue:","level":"info","rule":"draft-overdue","element":null,"text":"The draft “Q1 plan” was due on 2024-03-31."}])");
}

// 2024-12-15 and 2023-12-15 end one day apart because only the second span crosses a 29 February.
// An empty text counts as 2026-01-01 and "2024" as 2024-01-01. In "20xx-05-01" only the year falls
// back, giving 2026-05-01. "2024-00-00" steps back to 2023-11-30, and 90 days later is 2024-02-28.
// The last case shows that a signed year is read and written back within four characters.
TEST(FindingsHorizon, CountsNinetyDaysAndCarriesOverOddParts) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"2024-06-01", "2024-08-30"}, {"2024-12-15", "2025-03-15"}, {"2023-12-15", "2024-03-14"},
        {"2024-13-01", "2025-04-01"}, {"2024-02-31", "2024-05-31"}, {"", "2026-04-01"},
        {"2024", "2024-03-31"},       {"20xx-05-01", "2026-07-30"}, {"2024-+5-+1", "2024-07-30"},
        {"2024-00-00", "2024-02-28"}, {"-999-01-01", "-999-04-01"},
    };
    for (const auto& [today, horizon] : cases) EXPECT_EQ(findings_horizon(today), horizon) << today;
}

} // namespace
} // namespace quav::core::portfolio
