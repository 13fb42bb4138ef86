// Room core/validate, validation: the 20 rules over a model, their issues, the kind tables they
// read and the cache that checks again only what an edit replaced.
//
// Validation: one model checked against the fixed set of 20 rules, giving the issues the pages
// list beside the canvas. It runs for every reply that carries the model or a delta, and for the
// assistant, the governance report and the Markdown export, so it is one linear sweep per rule
// family over hash maps built afresh for each call. It never changes the model and never fails:
// every model, however broken, gives a list, and a missing reference is an issue, not an error.
#pragma once

#include "core/model/model.hpp"
#include "core/validate/validation_issue.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace quav::core::validate {

// The rule ids in the order the rules run.
inline constexpr std::array<std::string_view, 20> kRuleIds{
    "unique-id",
    "parent-exists",
    "nesting-cycle",
    "nesting",
    "unique-name",
    "c4-technology",
    "orphan",
    "relationship-ends",
    "self-relationship",
    "relationship-target",
    "duplicate-relationship",
    "report-source",
    "pipeline-input",
    "pipeline-output",
    "empty-view",
    "duplicate-node",
    "view-element",
    "viewpoint",
    "naming",
    "unique-column",
};

// Errors first, then warnings, then infos; within one severity in the order the rules raised
// them (ids, then elements, relationships, data-flow roles, views, names and columns, each in model order).
[[nodiscard]] std::vector<ValidationIssue> validate_model(const model::Model& model);

} // namespace quav::core::validate
