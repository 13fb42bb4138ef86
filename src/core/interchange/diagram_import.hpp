// Room core/interchange, diagram files of other tools: recognising an incoming file and reading
// it into one import result, writing chosen views out in another tool's format, the XML and
// deflate layers those readers and writers share, and the small text helpers they have in
// common (label cleaning, entity decoding, XML escaping, kind words).
//
// Every reader and writer here is a pure function of its arguments; none keeps state, takes a
// lock or touches the model. An importer hands its result over in the records below; the edit
// engine's import step (diagram_import_step.hpp) turns them into elements, relationships and
// one view per page as a single undoable step.
#pragma once

#include "core/model/column.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::interchange {

// Pixels, origin top-left, y growing downwards; absolute on the page.
struct Bounds {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// One shape of a page.
struct ImportedElement {
    std::optional<Bounds> bounds;
    // The shape's identifier in the file; parents, shown lists and connector ends use it.
    std::string source_id;
    std::string name;
    std::string description;
    std::string technology;
    // Free text the kind is guessed from when `kind` is none (a style text, a shape name).
    std::string hint;
    std::vector<model::Column> columns;
    std::optional<std::string> parent;
    // The model element the shape was exported from; when not blank the import reuses the id.
    std::optional<std::string> model_id;
    bool external = false;
    bool container = false;
    std::optional<vocabulary::ElementKind> kind;
    // The file's own tags for the element, kept as the model's tags; not those that only say
    // its kind or that it is external, which `kind` and `external` hold.
    std::vector<std::string> tags;

    friend bool operator==(const ImportedElement&, const ImportedElement&) = default;
};

// The `inferred` property of a line the import made from an implied relationship.
inline constexpr std::string_view kImpliedLine = "implied";

// One connector; its ends are `source_id`s of the same page.
struct ImportedRelationship {
    std::string source;
    std::string target;
    std::string label;
    std::string technology;
    std::optional<vocabulary::RelKind> kind;
    // The file's own tags for the relationship, kept in the model as its property "tags".
    std::vector<std::string> tags;
    // One relationship for both directions (C4's BiRel), drawn with an arrow at each end.
    bool two_way = false;
    // Not written in the file: implied by a relationship between elements nested in its ends, as
    // Structurizr implies one for each pair of ancestors, so that a context view draws the line
    // its containers' relationships mean. An export leaves it out; the import implies it again.
    bool implied = false;

    friend bool operator==(const ImportedRelationship&, const ImportedRelationship&) = default;
};

// One message of a dynamic diagram; its ends are `source_id`s of the same page.
struct ImportedStep {
    std::string from;
    std::string to;
    std::string label;

    friend bool operator==(const ImportedStep&, const ImportedStep&) = default;
};

// One page or view of the file; it becomes one view of the model.
struct ImportedDiagram {
    std::string name;
    std::vector<ImportedElement> elements;
    std::vector<ImportedRelationship> relationships;
    // None: every element of the page is shown.
    std::optional<std::vector<std::string>> node_ids;
    std::optional<vocabulary::Viewpoint> viewpoint;
    // What the file says of the view; empty when it says nothing.
    std::string description;
    // The view's type in a file that has several for one viewpoint ("systemLandscape" and
    // "systemContext"), and the `source_id` of the element it is about; empty when none.
    std::string view_type;
    std::string scope;
    // The direction the file lays the page out in, "lr" or "tb"; empty when it says none.
    std::string direction;
    // A dynamic diagram's messages in the order it numbers them, kept as the view's flow
    // steps; empty for a static diagram.
    std::vector<ImportedStep> steps;

    friend bool operator==(const ImportedDiagram&, const ImportedDiagram&) = default;
};

struct DiagramImport {
    std::string name;
    // "drawio", "visio", "structurizr", "plantuml" or "mermaid".
    std::string source;
    std::vector<ImportedDiagram> diagrams;
    std::vector<std::string> warnings;

    friend bool operator==(const DiagramImport&, const DiagramImport&) = default;
};

} // namespace quav::core::interchange
