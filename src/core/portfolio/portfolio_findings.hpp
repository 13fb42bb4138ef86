// The notifications of the portfolio on a given day: overdue or close retirements, failed runs,
// deprecated data still in use, critical applications without an owner, costly data nobody
// reads, eliminations without a date and drafts past their due date. Computed on each request,
// stored nowhere; the pages remember which ones the user dismissed by their keys.
#pragma once

#include "core/model/model.hpp"
#include "core/portfolio/portfolio_records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quav::core::portfolio {

// Critical first, then warnings, then the rest, each level in the order found.
[[nodiscard]] std::vector<PortfolioAlert> portfolio_findings(const model::Model& model, std::string_view today);

// The day 90 days after the date `today` names, as YYYY-MM-DD; a part it cannot read counts as
// year 2026, month 1 or day 1, and days and months outside the calendar carry over.
[[nodiscard]] std::string findings_horizon(std::string_view today);

// A compact JSON array; `element` is null for findings about no element.
[[nodiscard]] std::string to_json_alert_list(const std::vector<PortfolioAlert>& alerts);

} // namespace quav::core::portfolio
