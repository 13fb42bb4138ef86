/*
 * Answers four views computed from the open model. The commands share one path: a core function
 * fills a result object inside a block that holds the document lock, and the JSON is written after
 * the block, when the lock is free again. The result is declared outside the block so that it
 * outlives the lock. `alerts` alone takes a request, which it parses before locking.
 */
#include "app/commands/portfolio_commands.hpp"

#include "base/try.hpp"
#include "core/governance/governance_findings.hpp"
#include "core/portfolio/lifecycle_roadmap.hpp"
#include "core/portfolio/portfolio_findings.hpp"
#include "core/portfolio/portfolio_summary.hpp"

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct AlertsRequest {
    std::string today;
};

const json::RecordDesc& json_record(const AlertsRequest*) {
    // Built on the first call and then handed out by reference, so it has to be static.
    static const json::RecordDesc desc =
        json::make_record("AlertsRequest", {json::field<&AlertsRequest::today>("today", json::Need::required)});
    return desc;
}

} // namespace

CommandResult portfolio(CommandCall& call) {
    core::portfolio::PortfolioSummary summary;
    {
        auto document = call.states.document.lock();
        summary = core::portfolio::portfolio_summary(document->model);
    }
    return core::portfolio::to_json_portfolio_report(summary);
}

CommandResult alerts(CommandCall& call) {
    const auto request = TRY(call.request<AlertsRequest>());
    std::vector<core::portfolio::PortfolioAlert> found;
    {
        auto document = call.states.document.lock();
        // The day comes from the request; no clock is read here, so the caller decides which day
        // the alerts are for.
        found = core::portfolio::portfolio_findings(document->model, request.today);
    }
    return core::portfolio::to_json_alert_list(found);
}

CommandResult roadmap(CommandCall& call) {
    core::portfolio::Roadmap result;
    {
        auto document = call.states.document.lock();
        result = core::portfolio::lifecycle_roadmap(document->model);
    }
    return core::portfolio::to_json_roadmap(result);
}

CommandResult governance(CommandCall& call) {
    core::governance::GovernanceReport report;
    {
        auto document = call.states.document.lock();
        report = core::governance::governance_findings(document->model);
    }
    return core::governance::to_json_governance_overview(report);
}

} // namespace quav::app::commands
