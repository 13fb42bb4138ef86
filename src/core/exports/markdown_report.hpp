// The architecture report: the whole model as one Markdown document (title, counts by domain,
// one inventory table per domain, relationships, views, decision records, validation findings)
// for readers without the tool. Reads the model, changes nothing, cannot fail.
#pragma once

#include "core/model/model.hpp"

#include <string>
#include <string_view>

namespace quav::core::exports {

[[nodiscard]] std::string export_markdown(const model::Model& model);

// A free text made safe for one table cell: bars escaped, and line feeds and carriage returns
// turned into spaces, since either ends the row in a Markdown reader.
[[nodiscard]] std::string md_cell(std::string_view text);
// The same, appended to `out`: the report writes thousands of cells and makes no string for each.
void append_md_cell(std::string& out, std::string_view text);

} // namespace quav::core::exports
