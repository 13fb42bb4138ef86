// The assistant's six read tools: plain text for a language model, ids always printed so later
// calls and proposals can name things exactly, every list capped so one call cannot flood the
// conversation. Shared by the conversation loop and the MCP endpoint.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/validate/validation_issue.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace quav::core::assist {

// Where the validation issues of the model come from: the open document keeps them cached, so
// a caller that has them says so; without one they are found afresh.
using IssueSource = std::function<std::vector<validate::ValidationIssue>()>;

// model_overview, search_elements, get_element, list_views, get_view or validation_issues with
// its JSON input; "unknown tool {name}" for any other name.
[[nodiscard]] model::CoreResult<std::string> run_read_tool(const model::Model& model, std::string_view name,
                                                           const base::json::Value& input,
                                                           const IssueSource& issues = {});

} // namespace quav::core::assist
