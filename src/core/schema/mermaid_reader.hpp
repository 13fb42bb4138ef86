// Mermaid text in two readings. An ER diagram ("erDiagram") gives tables from its entity blocks
// and references from its relationship lines, the many side first. A flowchart gives
// architecture instead: one element per node (its kind from its shape or from words of its
// label), one group per subgraph, one relationship per link and one custom view.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"
#include "core/schema/schema_records.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schema {

[[nodiscard]] SchemaImport read_mermaid_er(std::string_view text);

// The message "no Mermaid nodes found" when no node was read. `notes`, when given, receives what
// the text draws that the import leaves out.
[[nodiscard]] model::CoreResult<merge::ImportResult> read_mermaid_flowchart(std::string_view text,
                                                                            std::string_view name,
                                                                            std::vector<std::string>* notes = nullptr);

} // namespace quav::core::schema
