// Mermaid's C4 diagrams ("C4Context", "C4Container", "C4Component", "C4Dynamic",
// "C4Deployment"): one diagram of the macros C4-PlantUML writes too. Elements and boundaries
// keep their kinds, nesting, technologies and descriptions; relationships their direction,
// labels and technologies; the title names the view and the header gives its C4 level. Style
// and layout settings are passed over and named in the warnings, as is every line the reader
// does not know.
#pragma once

#include "core/interchange/diagram_import.hpp"
#include "core/model/core_error.hpp"

#include <string>
#include <string_view>

namespace quav::core::interchange {

// The first word of a Mermaid text's first line after blank lines, "%%" comments and a "---"
// front matter: the diagram's type ("flowchart", "C4Context", "sequenceDiagram"...).
[[nodiscard]] std::string_view mermaid_diagram_keyword(std::string_view text);

// Whether the text's first line (after blank lines, "%%" comments and a "---" front matter) is
// one of the five C4 headers.
[[nodiscard]] bool is_mermaid_c4(std::string_view text);

// The message "no Mermaid C4 elements found (Person, System, Container, Component, boundary or
// node macros)" when nothing was read.
[[nodiscard]] model::CoreResult<DiagramImport> import_mermaid_c4(std::string name, std::string_view text);

} // namespace quav::core::interchange
