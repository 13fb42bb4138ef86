// PlantUML import: one diagram per "@startuml" block that yields an element, read statement by
// statement in two dialects side by side: the C4-PlantUML macros and PlantUML's own component
// and deployment declarations and arrows. Everything else (preprocessor lines, skin parameters,
// notes, comments) is passed over without a message; the reader includes no file and runs
// nothing.
#pragma once

#include "core/interchange/diagram_import.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::interchange {

[[nodiscard]] model::CoreResult<DiagramImport> import_plantuml(std::string name, std::string_view text);

// The texts between "@startuml" and "@enduml"; the whole text when it holds no "@startuml".
[[nodiscard]] std::vector<std::string_view> plantuml_blocks(std::string_view text);

// The element kind of a declaration keyword and whether it groups other shapes.
[[nodiscard]] std::optional<std::pair<vocabulary::ElementKind, bool>> plantuml_keyword_kind(std::string_view keyword);

} // namespace quav::core::interchange
