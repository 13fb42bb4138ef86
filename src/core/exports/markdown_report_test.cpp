/*
 * Checks the report as text, built from small models made in each test. The smallest report is
 * compared whole, which fixes the blank lines between sections; the others look for fragments, and
 * so stay valid when unrelated sections change. Views are cleared first, so that counts do not
 * depend on what an empty model starts with.
 */
#include "core/exports/markdown_report.hpp"

#include "core/exports/export_test_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::exports {
namespace {

using testing::add;
using vocabulary::ElementKind;

TEST(MarkdownReport, EmptyModelHasTitleSummaryAndValidationOnly) {
    model::Model model = model::empty_model();
    model.name = "Empty";
    model.views.clear();
    EXPECT_EQ(export_markdown(model),
              "# Empty\n\n## Summary\n\n| Domain | Elements |\n|---|---:|\n\n0 relationships across 0 views.\n\n"
              "## Validation\n\nNo issues found.\n");
}

// Covers the names that could break a table: a bar, a line break, and ids that lead nowhere.
TEST(MarkdownReport, GroupsByDomainAndKeepsRowsOnOneLine) {
    model::Model model = model::empty_model();
    model.views.clear();
    model.description = "About it";
    add(model, "db", ElementKind::database, "Orders | DB\r\nmain");
    // The parent "gone" names no element, so the id itself is expected in the "Part of" column;
    // the line's source "missing" is treated the same way.
    add(model, "svc", ElementKind::service, "Checkout", "gone");
    add(model, "web", ElementKind::container, "Web", "db");
    testing::relate(model, "r", vocabulary::RelKind::uses, "missing", "db");
    const std::string text = export_markdown(model);
    EXPECT_NE(text.find("# Untitled architecture\n\nAbout it\n\n## Summary"), std::string::npos) << text;
    // System (C4) comes before Application and Data, whatever the order of the elements.
    EXPECT_LT(text.find("## System (C4) architecture"), text.find("## Application architecture"));
    EXPECT_LT(text.find("## Application architecture"), text.find("## Data architecture"));
    // Two spaces before "main": the carriage return and the line feed are replaced separately.
    EXPECT_NE(text.find("| Orders \\| DB  main | Database |  |  |  |\n"), std::string::npos) << text;
    EXPECT_NE(text.find("| Checkout | Service |  | gone |  |\n"), std::string::npos) << text;
    EXPECT_NE(text.find("| Web | Container |  | Orders \\| DB  main |  |\n"), std::string::npos) << text;
    EXPECT_NE(text.find("| missing | Uses | Orders \\| DB  main |  |  |\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n1 relationships across 0 views.\n"), std::string::npos);
}

// Most validation findings about an element do not name it in their text; the report's line
// does, and one that names it already is left as it is.
TEST(MarkdownReport, ValidationLinesNameTheirElement) {
    model::Model model = model::empty_model();
    model.views.clear();
    add(model, "db", ElementKind::database, "Orders DB");
    add(model, "web", ElementKind::container, "Checkout web", "db");
    const std::string text = export_markdown(model);
    // This message does not contain 'Checkout web' in quotes, so the report puts the name in
    // front.
    EXPECT_NE(text.find("- **Warning**: Checkout web: A Container is usually nested in a Software system, not a Database.\n"), std::string::npos) << text;
    // Here the message already quotes the name, and a prefix would repeat it.
    EXPECT_NE(text.find("- **Info**: Document the technology of Container 'Checkout web'.\n"), std::string::npos)
        << text;
}

TEST(MarkdownReport, DecisionsAreNumberedAndTrimmed) {
    model::Model model = model::empty_model();
    model.views.clear();
    // Ten decisions are enough to show that padding holds from one digit to two.
    for (int i = 1; i <= 10; ++i) add(model, fmt::format("d{}", i), ElementKind::decision, fmt::format("D{}", i));
    auto& first = const_cast<model::Element&>(*model.elements[0]);
    // D1 has no adr properties at all, so its status falls back to Proposed and its context to
    // this description.
    first.description = "Why";
    auto& second = const_cast<model::Element&>(*model.elements[1]);
    // No author is given, so the date follows the status directly; the blank context must produce
    // no heading.
    second.properties = {{"adr.status", "Accepted"}, {"adr.date", "2026-01-02"}, {"adr.context", "  \n "},
                         {"adr.decision", "  Use it  "}};
    const std::string text = export_markdown(model);
    EXPECT_NE(text.find("### ADR-001: D1\n\n**Status:** Proposed\n\n**Context**\n\nWhy\n\n"), std::string::npos) << text;
    // The trailing ### is the next decision's heading, which proves that nothing is written for
    // the absent alternatives and consequences.
    EXPECT_NE(text.find("### ADR-002: D2\n\n**Status:** Accepted \u00b7 **Date:** 2026-01-02\n\n**Decision**\n\nUse it\n\n###"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("### ADR-010: D10"), std::string::npos);
}

} // namespace
} // namespace quav::core::exports
