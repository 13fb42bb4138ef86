// The seven tools of the assistant as a language model sees them: six that read the open model
// and `propose_changes`, with every guidance text the model reads. The conversation loop offers
// them to its provider and the MCP endpoint lists them to outside AI applications; neither
// changes a definition, so the texts here steer both.
#pragma once

#include "base/json/value.hpp"

#include <string>
#include <vector>

namespace quav::core::assist {

struct ToolSpec {
    std::string name;
    std::string description;
    base::json::Value input_schema; // a JSON Schema object
};

// model_overview, search_elements, get_element, list_views, get_view, validation_issues,
// propose_changes, built afresh on every call.
[[nodiscard]] std::vector<ToolSpec> assistant_tool_schema();

} // namespace quav::core::assist
