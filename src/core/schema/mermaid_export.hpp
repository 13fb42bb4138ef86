// One view as the text of a Mermaid flowchart: the view's name as the front matter's title, the
// placed elements as nodes (an element that encloses other placed elements as a subgraph around
// them), the view's lines as labelled edges and one style class per domain.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <string>
#include <string_view>

namespace quav::core::schema {

// Fails with "view '{}' not found" when no view has the id.
[[nodiscard]] model::CoreResult<std::string> export_mermaid(const model::Model& model, std::string_view view_id);

// Appends the text with every character that is not an ASCII letter or digit written as one "_".
void sanitize_identifier(std::string_view text, std::string& out);

} // namespace quav::core::schema
