/*
 * Compares the complete Markdown text with a literal, once for a small filled model and once for
 * an empty one. A change to the layout, the order of sections, the rounding or the scoring behind
 * the report shows up here.
 */
#include "core/governance/governance_report.hpp"

#include "core/portfolio/portfolio_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::governance {
namespace {

using portfolio::testing::ModelBuilder;
using vocabulary::ElementKind;
using vocabulary::RelKind;

TEST(GovernanceReportMarkdown, WritesTheReportByteForByte) {
    ModelBuilder builder;
    builder.model.name = "Shop";
    model::Element hub = model::new_element("hub", ElementKind::queue, "Orders");
    hub.technology = "Kafka";
    hub.description = "order events";
    builder.add(hub);
    // Five users are enough for the medium reliability risk on the queue. People need no owner, so
    // they leave the coverage totals alone.
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        builder.element(id, ElementKind::person, id).link(RelKind::uses, id, "hub");
    }
    // Only `T` is governed, which gives 1 of 2 under a policy. The tables have owners but no
    // description, while the queue has a description but no owner: 2 of 3 owned, 1 of 3
    // documented.
    builder.element("t", ElementKind::table, "T", {{"owner", "Data"}})
        .element("u", ElementKind::table, "U", {{"owner", "Data"}})
        .element("p", ElementKind::policy, "P")
        .link(RelKind::governed_by, "t", "p")
        .element("adr", ElementKind::decision, "Use Kafka", {{"adr.status", "Accepted"}});
    // Two of three accountable elements are owned: 66 here, where the dashboard rounds to 67.
    // Score: coverage 66, 50 and 33 average 49, so 60 + 19, less 6 for the medium risk.
    const std::string expected = "# Governance report: Shop\n"
                                 "\n"
                                 "**Health score: 73/100** \u00b7 10 elements \u00b7 6 relationships \u00b7 0 views\n"
                                 "\n"
                                 "| Coverage | |\n"
                                 "|---|---:|\n"
                                 "| Owned | 66% (2/3) |\n"
                                 "| Data under a policy | 50% (1/2) |\n"
                                 "| Documented | 33% (1/3) |\n"
                                 "\n"
                                 "## Risks\n"
                                 "\n"
                                 "- **MEDIUM** (Reliability): Orders is depended on by 5 elements with no redundancy "
                                 "recorded (single point of failure?)\n"
                                 "\n"
                                 "## Decisions\n"
                                 "\n"
                                 "- Use Kafka \u00b7 Accepted \n"
                                 "\n"
                                 "## Technologies\n"
                                 "\n"
                                 "- Kafka: 1\n";
    // The decision has no date, so its line ends in a blank after `Accepted`, which must stay in
    // the literal. The 10 elements are the queue, five people, two tables, a policy and a
    // decision.
    EXPECT_EQ(governance_report_markdown(builder.model), expected);
}

// An empty Decisions section shows two blank lines, one after the heading and one closing the
// list. Technologies is last and has only the one after its heading.
TEST(GovernanceReportMarkdown, EmptyListsLeaveTheirBlankLines) {
    model::Model model;
    model.name = "Empty";
    EXPECT_EQ(governance_report_markdown(model),
              "# Governance report: Empty\n"
              "\n"
              "**Health score: 100/100** \u00b7 0 elements \u00b7 0 relationships \u00b7 0 views\n"
              "\n"
              "| Coverage | |\n"
              "|---|---:|\n"
              "| Owned | 100% (0/0) |\n"
              "| Data under a policy | 100% (0/0) |\n"
              "| Documented | 100% (0/0) |\n"
              "\n"
              "## Risks\n"
              "\n"
              "None found.\n"
              "\n"
              "\n"
              "## Decisions\n"
              "\n"
              "\n"
              "## Technologies\n"
              "\n");
}

} // namespace
} // namespace quav::core::governance
