/*
 * Runs the day check, the alert keys and the phase filter on small fixed inputs. Each test builds
 * its own lists, so none depends on another or on the order they run in.
 */
#include "core/portfolio/portfolio_records.hpp"

#include <gtest/gtest.h>

namespace quav::core::portfolio {
namespace {

TEST(IsValidDay, KnowsMonthLengthsAndLeapYears) {
    struct Case {
        std::uint32_t day;
        std::int32_t year;
        std::uint32_t month;
        bool valid;
    };
    // The February rows cover the branches of the leap rule: 2000 divides by 400, 2024 by 4, 1900
    // by 100 only, 2023 by none. Year -4 is leap because its remainder by 4 is 0.
    const Case cases[] = {
        {29, 2000, 2, true},  {29, 2024, 2, true},  {29, 1900, 2, false},  {29, 2023, 2, false},
        {28, 2023, 2, true},  {31, 2024, 4, false}, {30, 2024, 4, true},   {0, 2024, 1, false},
        {31, 2024, 12, true}, {32, 2024, 1, false}, {31, 2024, 11, false}, {29, -4, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_valid_day(true, c.day, c.year, c.month), c.valid) << c.year << "-" << c.month << "-" << c.day;
    // 1 January 2024 exists, so only the `parsed` flag can make this false.
    EXPECT_FALSE(is_valid_day(false, 1, 2024, 1));
}

TEST(PushAlert, KeysByRuleAndElementAndKeepsDuplicates) {
    std::vector<PortfolioAlert> alerts;
    const auto element = model::new_element("app-1", vocabulary::ElementKind::application, "App");
    push_alert(alerts, "info", "draft-overdue", nullptr, "late");
    push_alert(alerts, "warning", "end-of-life", &element, "one");
    push_alert(alerts, "warning", "end-of-life", &element, "two");
    ASSERT_EQ(alerts.size(), 3u);
    // Without an element the key keeps its colon, and `element` is nullopt rather than an empty
    // string.
    EXPECT_EQ(alerts[0], (PortfolioAlert{"draft-overdue:", "info", "draft-overdue", std::nullopt, "late"}));
    EXPECT_EQ(alerts[1].key, "end-of-life:app-1");
    EXPECT_EQ(alerts[1].element, "app-1");
    // The key leaves out the text, so two alerts of one rule on one element share it and both stay
    // in the list.
    EXPECT_EQ(alerts[2].key, alerts[1].key);
}

TEST(PushPhase, AppendsOnlyOrderedPhasesWithBothDates) {
    struct Case {
        std::optional<std::string> start;
        std::optional<std::string> end;
        bool appended;
    };
    const Case cases[] = {
        {"2024-01-01", "2024-01-01", true},
        {"2024-01-01", "2024-06-30", true},
        {"2024-06-30", "2024-01-01", false},
        {std::nullopt, "2024-01-01", false},
        {"2024-01-01", std::nullopt, false},
        // Without leading zeros byte order is not calendar order: month 2 sorts after month 10.
        {"2024-2-01", "2024-10-01", false},
    };
    for (const Case& c : cases) {
        // The list is new for each case, so its size tells whether this one call appended.
        std::vector<RoadmapPhase> phases;
        push_phase(phases, "live", c.start, c.end);
        EXPECT_EQ(phases.size(), c.appended ? 1u : 0u) << c.start.value_or("-") << " " << c.end.value_or("-");
    }
}

} // namespace
} // namespace quav::core::portfolio
