/*
 * Turns one run of the governance review into Markdown: title, score line, coverage table, then
 * risks, decisions and technologies in the order the review lists them. The text grows through two
 * local helpers that end each line with a newline.
 */
#include "core/governance/governance_report.hpp"

#include "base/unicode_text.hpp"
#include "core/governance/governance_findings.hpp"

#include <fmt/format.h>

namespace quav::core::governance {

std::string governance_report_markdown(const model::Model& model) {
    const GovernanceReport report = governance_findings(model);
    std::string text;
    const auto line = [&](std::string_view content) {
        text += content;
        text += '\n';
    };
    const auto coverage_line = [&](std::string_view label, const Coverage& coverage) {
        // The floored percentage stands beside its raw counts, so 2 of 3 reads `66% (2/3)`.
        line(fmt::format("| {} | {}% ({}/{}) |", label, coverage_percent(coverage), coverage.covered, coverage.total));
    };
    line(fmt::format("# Governance report: {}", model.name));
    line("");
    line(fmt::format("**Health score: {}/100** \u00b7 {} elements \u00b7 {} relationships \u00b7 {} views",
                     report.score, report.elements, report.relationships, report.views));
    line("");
    line("| Coverage | |");
    line("|---|---:|");
    coverage_line("Owned", report.ownership);
    coverage_line("Data under a policy", report.policy);
    coverage_line("Documented", report.documented);
    line("");
    line("## Risks");
    line("");
    // This blank line adds to the one written after the loop, so `None found.` is followed by two.
    // The tests compare the exact bytes.
    if (report.risks.empty()) {
        line("None found.");
        line("");
    }
    // The element's id is not printed; the reader has only the message to identify it.
    for (const GovernanceFinding& risk : report.risks)
        line(fmt::format("- **{}** ({}): {}", base::to_upper(risk.severity), risk.category, risk.message));
    line("");
    line("## Decisions");
    line("");
    for (const DecisionSummary& decision : report.decisions)
        line(fmt::format("- {} \u00b7 {} {}", decision.title, decision.status, decision.date));
    line("");
    line("## Technologies");
    line("");
    for (const auto& [technology, count] : report.technologies) line(fmt::format("- {}: {}", technology, count));
    return text;
}

} // namespace quav::core::governance
