// Room core/governance: the governance review of a model and its Markdown report.
//
// The review counts what the model holds, how much of it has an owner, a policy and a
// description, which technologies it uses most, and lists the risks an architect should look
// at (single points of failure, tangled components, missing identity or secret stores,
// personal data without a policy, stale elements, missing owners), ending in one health score.
// It reads the model and changes nothing.
#pragma once

#include "core/model/model.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quav::core::governance {

struct Coverage {
    std::uint64_t covered = 0;
    std::uint64_t total = 0;
};

struct DecisionSummary {
    std::string id;
    std::string title;
    std::string status;
    std::string date;
};

struct GovernanceFinding {
    std::string severity; // "high", "medium" or "low"
    std::string category;
    std::string message;
    std::optional<std::string> element;
};

struct GovernanceReport {
    std::uint64_t elements = 0;
    std::uint64_t relationships = 0;
    std::uint64_t views = 0;
    std::map<std::string, std::uint64_t> by_domain;
    Coverage ownership;
    Coverage policy;
    Coverage documented;
    std::vector<std::pair<std::string, std::uint64_t>> technologies;
    std::vector<DecisionSummary> decisions;
    std::uint64_t stale = 0;
    std::uint64_t external = 0;
    std::map<std::string, std::uint64_t> issues; // "errors", "info", "warnings" when not zero
    std::vector<GovernanceFinding> risks;
    std::uint32_t score = 0;
};

[[nodiscard]] GovernanceReport governance_findings(const model::Model& model);

// floor(covered × 100 ÷ total), or 100 when there is nothing to cover.
[[nodiscard]] std::uint64_t coverage_percent(const Coverage& coverage);

// Compact JSON, keys in the record's order; a risk's `element` is left out when it has none.
[[nodiscard]] std::string to_json_governance_overview(const GovernanceReport& report);

} // namespace quav::core::governance
