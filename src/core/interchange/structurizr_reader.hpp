// The first stage of the Structurizr DSL import: the tokenizer and the statement reader, which
// turn the text of one workspace file into its elements (groups included), the relationship and
// view statements as written, the identifier table and the warnings. The second stage
// (structurizr_import.hpp) resolves references and works out what each view shows.
//
// The reader reads the DSL of the one file only: it follows no include, URL or file, runs no
// script or plugin, and ignores styles, properties and the deployment model.
#pragma once

#include "base/id_table.hpp"
#include "core/interchange/diagram_import.hpp"

#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

namespace quav::core::interchange {

// A quoted string of the input is a token of one double quote (the marker) and the content.
using DslToken = std::string;
using DslLine = std::vector<DslToken>;

struct DslRelationship {
    std::string source;
    std::string destination;
    std::string description;
    std::string technology;
    // Its tags text: a relationship archetype's, the inline one after the technology, and those
    // of tag statements in its block, joined with ",".
    std::string tags;
    // Our own export's mark of a relationship of both directions, which the DSL has no word for.
    bool two_way = false;
    // The identifiers of the open element blocks, outermost first.
    std::vector<std::string> scope;

    friend bool operator==(const DslRelationship&, const DslRelationship&) = default;
};

struct DslView {
    // "systemlandscape", "systemcontext", "container" or "component".
    std::string kind;
    // As written, quote markers included.
    std::vector<DslToken> includes;
    // What its exclude statements name, as written.
    std::vector<DslToken> excludes;
    std::optional<std::string> scope;
    std::string name;
    std::string description;

    friend bool operator==(const DslView&, const DslView&) = default;
};

struct ParsedWorkspace {
    std::string name;
    std::vector<ImportedElement> elements;
    std::vector<DslRelationship> relationships;
    std::vector<DslView> views;
    // Each identifier's element, and with hierarchical identifiers each dotted path's too.
    base::OwnedIdTable<std::string> identifiers;
    // With hierarchical identifiers, the dotted paths each identifier was declared under: one
    // written alone outside all of their scopes names no single element when there are several.
    std::unordered_map<std::string, std::vector<std::string>> declared_paths;
    std::vector<std::string> warnings;
    // What the author wrote on purpose and the reader passed over (views of other types, the
    // deployment model, styles), one text per kind with its count; the import adds them after
    // every other warning.
    std::vector<std::string> skipped;
    // The directives that name other files (an !include and what it names), so that a workspace
    // that is all includes says why it comes back empty.
    std::vector<std::string> unfollowed;
    // False after "!impliedRelationships false": the workspace says which relationships it
    // means, and none is implied from those of nested elements.
    bool implied_relationships = true;
    // The ids of the systems our own export wrote around containers of no system.
    std::vector<std::string> wrappers;
};

[[nodiscard]] std::vector<DslLine> tokenize_dsl(std::string_view text);

// `name` is the workspace name used when the file names none. Never fails.
[[nodiscard]] ParsedWorkspace read_structurizr(std::string name, std::string_view text);

// A DSL string: backslashes doubled, double quotes escaped, every line break (line feed,
// carriage return, vertical tab, form feed, U+0085, U+2028, U+2029) a blank, so that no name
// can start a line of its own in the written file.
[[nodiscard]] std::string dsl_quote(std::string_view text);

// Appends the text with every line break as one blank.
void append_single_line(std::string& out, std::string_view text);

// The kind a refined element keyword (softwareSystem, element, container, component) gives
// with the statement's tags text and technology: a database or a queue where they say so, else
// the keyword's own kind (a browser or mobile app stays a container).
[[nodiscard]] vocabulary::ElementKind dsl_refined_kind(vocabulary::ElementKind keyword_kind, std::string_view tags,
                                                       std::string_view technology);

// The keys of an element's properties block under which our own export writes what the DSL has
// no words for: the kind, when the statement's keyword and tags do not give it, and the element
// a person's or component's child belongs to, since the DSL nests nothing in them.
inline constexpr std::string_view kDslKindProperty = "ruvek.kind";
inline constexpr std::string_view kDslParentProperty = "ruvek.parent";
// The key of a relationship's properties block under which our own export marks one that goes
// both ways: "both".
inline constexpr std::string_view kDslArrowsProperty = "ruvek.arrows";
// The key our own export marks the system it writes around the containers of no system with
// ("true"), and that system's name: the import leaves it out.
inline constexpr std::string_view kDslWrapperProperty = "ruvek.wrapper";
inline constexpr std::string_view kWrapperName = "Without a system";

} // namespace quav::core::interchange
