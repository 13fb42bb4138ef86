// The data dictionary written out: as Markdown (glossary table, then one section per asset with
// its column table) and as CSV (one row per column) for spreadsheets and data catalogs.
#pragma once

#include "core/model/model.hpp"

#include <string>
#include <string_view>

namespace quav::core::publish {

[[nodiscard]] std::string data_dictionary_markdown(const model::Model& model);
[[nodiscard]] std::string data_dictionary_csv(const model::Model& model);

// One CSV field. Quoted (inner quotes doubled) when it holds a comma, a double quote, a line
// feed or a carriage return. A text that starts with "=", "+", "-", "@", a tab or a carriage
// return gets a leading apostrophe first: a spreadsheet would otherwise run it as a formula.
[[nodiscard]] std::string csv_field(std::string_view text);

// One Markdown table cell: bars escaped, line feeds and carriage returns turned into spaces.
[[nodiscard]] std::string markdown_cell(std::string_view text);

} // namespace quav::core::publish
