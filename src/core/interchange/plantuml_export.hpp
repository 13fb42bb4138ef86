// C4-PlantUML export: one "@startuml" block per view, its elements as C4 element macros nested
// in boundary macros, its relationships as relationship macros. Names are written on one line
// and with every preprocessor call disarmed, so that a name cannot include a file or run a
// function when the text is rendered.
#pragma once

#include "core/model/model.hpp"

#include <span>
#include <string>
#include <string_view>

namespace quav::core::interchange {

[[nodiscard]] std::string export_plantuml_c4(const model::Model& model, std::span<const model::View* const> views);

// Double quotes as apostrophes, line breaks as blanks, "%" before a function name as
// "%chr(37)", wrapped in double quotes.
[[nodiscard]] std::string plantuml_quote(std::string_view text);

} // namespace quav::core::interchange
