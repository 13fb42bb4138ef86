// Names that the writers turn into the same identifier: long names cut to the identifier length
// (30 characters in the Structurizr DSL, 28 for a C4-PlantUML alias), names that differ only
// in punctuation or case, names that are a keyword of the format, and names of no ASCII letter
// at all. Each writer's text, read back by the program's own reader, still holds every element
// apart, with every line between the right two.
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/export_diagrams.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/model/model.hpp"
#include "core/model/node.hpp"
#include "core/model/shared_record.hpp"
#include "core/schema/mermaid_export.hpp"
#include "core/schema/mermaid_reader.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quav::core {
namespace {

using vocabulary::ElementKind;

// The names, each one a software system in one view, each linked to the next by a line of its own.
const std::vector<std::string> kNames = {
    "Mainframe Banking System Facade",
    "Mainframe Banking System Facade Two",
    "Mainframe Banking System Facade 2",
    "Mainframe-Banking-System-Facade",
    "mainframe banking system facad",
    "Mainframe Banking System Fac 2",
    "Orders API",
    "orders_api",
    "Orders API 2",
    "Model",
    "Views",
    "Ümlaut Ünit",
    "Œ",
    "Æ",
    "3D Viewer",
};

model::Model long_names_model() {
    model::Model model = model::empty_model();
    model::View view;
    view.id = "all";
    view.name = "All";
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        model::Element element = model::new_element(fmt::format("e{}", i), ElementKind::software_system, kNames[i]);
        model.elements.push_back(model::share(std::move(element)));
        view.nodes.push_back(model::place_node(fmt::format("e{}", i), static_cast<double>(i) * 200, 0));
    }
    for (std::size_t i = 0; i + 1 < kNames.size(); ++i) {
        model::Relationship line{.id = fmt::format("r{}", i),
                                 .source = fmt::format("e{}", i),
                                 .target = fmt::format("e{}", i + 1),
                                 .label = fmt::format("step {}", i)};
        model.relationships.push_back(model::share(std::move(line)));
    }
    model.views = {model::share(std::move(view))};
    return model;
}

struct Read {
    std::multiset<std::string> names;
    std::multiset<std::string> lines;
};

// `elements` as (id, name) pairs, `lines` as (source, target, label).
Read read_of(const std::vector<std::pair<std::string, std::string>>& elements,
             const std::vector<std::tuple<std::string, std::string, std::string>>& lines) {
    Read out;
    std::map<std::string, std::string> names;
    for (const auto& [id, name] : elements) {
        out.names.insert(name);
        names.emplace(id, name);
    }
    for (const auto& [source, target, label] : lines)
        out.lines.insert(fmt::format("{} -> {} {}", names[source], names[target], label));
    return out;
}

Read read_back(std::string_view format, const model::Model& model) {
    std::vector<std::pair<std::string, std::string>> elements;
    std::vector<std::tuple<std::string, std::string, std::string>> lines;
    if (format == "mermaid") {
        auto text = schema::export_mermaid(model, "all");
        EXPECT_TRUE(text.has_value());
        if (!text) return {};
        auto result = schema::read_mermaid_flowchart(*text, "back");
        EXPECT_TRUE(result.has_value()) << *text;
        if (!result) return {};
        for (const auto& element : result->elements) elements.emplace_back(element.id, element.name);
        for (const auto& line : result->relationships)
            lines.emplace_back(std::string(line.source), std::string(line.target), std::string(line.label));
        return read_of(elements, lines);
    }
    auto text = interchange::export_diagrams(model, {}, format);
    EXPECT_TRUE(text.has_value());
    if (!text) return {};
    auto diagram = interchange::sniff_diagram_format(format == "structurizr" ? "back.dsl" : "back.puml", *text);
    EXPECT_TRUE(diagram.has_value()) << *text;
    if (!diagram) return {};
    draft::DocumentState state;
    state.model = model::empty_model();
    state.model.views.clear();
    EXPECT_TRUE(interchange::apply_diagram_import(state, std::move(*diagram)).has_value()) << *text;
    for (const auto& element : state.model.elements) elements.emplace_back(element->id, element->name);
    for (const auto& line : state.model.relationships) lines.emplace_back(line->source, line->target, line->label);
    return read_of(elements, lines);
}

// The DSL cut names at 30 characters and C4-PlantUML at 28 before a "_2" was added; the
// C4-PlantUML reader let a label that spelled an earlier alias ("orders_api") take that alias
// over, so the line to orders_api went to the wrong box; the Mermaid reader took the export's
// front matter ("title: All") for a node.
TEST(LongNamesRoundTrip, NamesThatShareAnIdentifierStayApartThroughEveryWriter) {
    struct Case {
        std::string_view format;
        // What the reader makes of a name and a label that the writer wrote (Mermaid's node
        // text carries the kind in HTML, and its reader keeps the quotes of an edge label).
        std::string_view name_after;
        std::string_view label_quote;
    };
    const Case cases[] = {
        {"structurizr", "", ""},
        {"plantuml", "", ""},
        {"mermaid", " <small>[Software system]</small>", "\""},
    };
    const model::Model model = long_names_model();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Read expected;
        for (const auto& name : kNames) expected.names.insert(fmt::format("{}{}", name, c.name_after));
        for (std::size_t i = 0; i + 1 < kNames.size(); ++i)
            expected.lines.insert(fmt::format("{}{} -> {}{} {}step {}{}", kNames[i], c.name_after, kNames[i + 1],
                                              c.name_after, c.label_quote, i, c.label_quote));
        const Read back = read_back(c.format, model);
        EXPECT_EQ(back.names, expected.names);
        EXPECT_EQ(back.lines, expected.lines);
    }
}

} // namespace
} // namespace quav::core
