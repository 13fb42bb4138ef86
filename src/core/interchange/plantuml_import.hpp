// PlantUML import: one diagram per "@startuml" block that yields an element, read statement by
// statement in two dialects side by side: the C4-PlantUML macros and PlantUML's own component
// and deployment declarations and arrows, after the preprocessor has followed its directives
// (plantuml_preprocessor.hpp). Everything else (skin parameters, notes, comments) is passed over;
// the reader includes no file, reads no environment and runs nothing.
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

// The comment our own C4-PlantUML export starts a line with to give a Structurizr view's type
// and, after a blank, the alias of the element it is about: "' ruvek.view systemContext bank".
inline constexpr std::string_view kPlantUmlViewMark = "' ruvek.view ";

// Whether the text is one of the Structurizr view types our exports carry.
[[nodiscard]] bool is_structurizr_view_type(std::string_view type);

// The texts between "@startuml" and "@enduml"; the whole text when it holds no "@startuml".
[[nodiscard]] std::vector<std::string_view> plantuml_blocks(std::string_view text);

// The element kind of a declaration keyword and whether it groups other shapes.
[[nodiscard]] std::optional<std::pair<vocabulary::ElementKind, bool>> plantuml_keyword_kind(std::string_view keyword);

// The C4 macros, which C4-PlantUML and Mermaid's C4 diagrams write alike.

// What an element macro's name without "_Ext" makes ("Person", "ContainerDb", "System_Boundary",
// "Deployment_Node"...): its kind, and whether it groups the elements inside its braces.
struct C4MacroKind {
    vocabulary::ElementKind kind;
    bool container;
};
[[nodiscard]] std::optional<C4MacroKind> c4_element_macro(std::string_view base);

// A macro call's arguments (the text between its parentheses): split at commas outside double
// quotes and inner parentheses, quotes dropped, each trimmed, named arguments ("$tags=...")
// left out of the list and a written "\n" read as a blank. An empty last argument is dropped.
struct C4Arguments {
    std::vector<std::string> positional;
    // The value of a $tags argument.
    std::string tags;
    // A boundary's $descr: no position of a boundary's macro holds a description.
    std::optional<std::string> boundary_description;
};

// The arguments of the macro `macro` (its name, "_Ext" or not): a named $label, $techn, $descr or
// $type stands in the position the macro gives it, as C4-PlantUML takes either form, so that
// Rel(a, b, "Calls", $techn="gRPC") has the technology Rel(a, b, "Calls", "gRPC") has.
[[nodiscard]] C4Arguments c4_macro_arguments(std::string_view macro, std::string_view text);

} // namespace quav::core::interchange
