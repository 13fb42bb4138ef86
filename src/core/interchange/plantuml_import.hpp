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

// The C4 macros, which C4-PlantUML and Mermaid's C4 diagrams write alike.

// "Rel", "Rel_Back", "Rel_U", "RelIndex", "BiRel", "BiRel_L"...: a relationship macro.
[[nodiscard]] bool is_c4_relationship_macro(std::string_view name);

// A macro call's arguments (the text between its parentheses): split at commas outside double
// quotes and inner parentheses, quotes dropped, each trimmed, named arguments ("$tags=...")
// left out and "\n" read as a blank. An empty last argument is dropped.
[[nodiscard]] std::vector<std::string> c4_macro_arguments(std::string_view text);

// One element macro read: "Person_Ext", "ContainerDb", "System_Boundary", "Deployment_Node"...
struct C4MacroElement {
    std::string alias;
    std::string label;
    vocabulary::ElementKind kind = vocabulary::ElementKind::software_system;
    bool external = false;
    // A boundary or a node: the macro groups the elements inside its braces.
    bool container = false;
    std::optional<std::string> technology;
    std::optional<std::string> description;
};

// None when `name` is no element macro; `args` as c4_macro_arguments gives them.
[[nodiscard]] std::optional<C4MacroElement> read_c4_element_macro(std::string_view name,
                                                                  std::vector<std::string> args);

} // namespace quav::core::interchange
