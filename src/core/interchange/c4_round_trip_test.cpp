// C4 diagrams read from the C4-PlantUML, Structurizr and Mermaid samples, exported to Structurizr
// DSL and to C4-PlantUML, and read back into an empty model: what the first import held comes
// back, and what a format cannot hold is named at the top of the file.
#include "base/test_source_dir.hpp"
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/export_diagrams.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/model/interchange_property_keys.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/view_membership.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace quav::core::interchange {
namespace {

std::string read_fixture(std::string_view file) {
    auto folder = file.ends_with(".dsl") ? "structurizr" : "c4-plantuml";
    std::ifstream in(std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/interchange" / folder / file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

model::Model imported(std::string_view file_name, std::string_view text) {
    auto diagram = sniff_diagram_format(file_name, text);
    EXPECT_TRUE(diagram.has_value()) << (diagram ? "" : diagram.error().text());
    draft::DocumentState state;
    state.model = model::empty_model();
    state.model.views.clear();
    if (!diagram) return state.model;
    auto outcome = apply_diagram_import(state, std::move(*diagram));
    EXPECT_TRUE(outcome.has_value()) << (outcome ? "" : model::fmt_core_error(outcome.error()));
    return state.model;
}

// Each element as "name: kind, technology".
std::multiset<std::string> elements_of(const model::Model& model) {
    std::multiset<std::string> out;
    for (const auto& element : model.elements)
        out.insert(fmt::format("{}: {}, {}", element->name, vocabulary::element_kind_label(element->kind),
                               element->technology));
    return out;
}

// Everything a model says of its C4 elements, by name: kind, technology, tags, the chain of
// parents, each relationship with its texts and kind (and whether it was implied), and each view
// with its description, what it shows and, where the file has them, its viewpoint, type and scope.
struct Described {
    std::multiset<std::string> elements;
    std::multiset<std::string> relationships;
    std::multiset<std::string> views;
};

std::string parent_chain(const model::Model& model, const model::Element& element) {
    std::vector<std::string_view> chain;
    for (const auto* at = &element; at->parent;) {
        const auto* parent = model::find_element(model, *at->parent);
        if (!parent || chain.size() > model.elements.size()) break;
        chain.push_back(parent->name);
        at = parent;
    }
    return fmt::format("{}", fmt::join(chain, " < "));
}

std::string property_of(const auto& properties, std::string_view key) {
    auto found = properties.find(key);
    return found == properties.end() ? std::string() : std::string(found->second);
}

// `typed`: the views' viewpoints, types and scopes count, as they do for a file that has them.
Described described(const model::Model& model, bool typed, const std::set<std::string_view>& only = {}) {
    std::map<std::string_view, std::string_view> names;
    for (const auto& element : model.elements) names.emplace(element->id, element->name);
    Described out;
    for (const auto& element : model.elements) {
        if (!only.empty() && !only.contains(element->name)) continue;
        out.elements.insert(fmt::format("{}: {}, {}, [{}] in {}", element->name,
                                        vocabulary::element_kind_label(element->kind), element->technology,
                                        fmt::join(element->tags, ","), parent_chain(model, *element)));
    }
    for (const auto& line : model.relationships)
        out.relationships.insert(fmt::format("{} -> {} {} {} {} {}", names[line->source], names[line->target],
                                             line->label, line->technology, vocabulary::rel_kind_label(line->kind),
                                             property_of(line->properties, model::kInferred)));
    for (const auto& view : model.views) {
        std::multiset<std::string_view> shown;
        for (const auto& node : view->nodes) shown.insert(names[node.element]);
        std::string type = typed ? fmt::format(" ({}, {} of {})", vocabulary::viewpoint_label(view->viewpoint),
                                               property_of(view->properties, model::kViewType),
                                               names[property_of(view->properties, model::kViewScope)])
                                 : "";
        out.views.insert(fmt::format("{}{}: {} [{}]", view->name, type, view->description, fmt::join(shown, ", ")));
    }
    return out;
}

// The lines each view draws, by the names of their ends, for a format that draws views only.
std::multiset<std::string> drawn_lines(const model::Model& model) {
    std::map<std::string_view, std::string_view> names;
    for (const auto& element : model.elements) names.emplace(element->id, element->name);
    std::multiset<std::string> out;
    for (const auto& view : model.views)
        for (const auto* line : model::view_relationships(model, *view))
            out.insert(fmt::format("{}: {} -> {} {} {}", view->name, names[line->source], names[line->target],
                                   line->label, line->technology));
    return out;
}

constexpr std::string_view kLooseContainer = R"(@startuml
title Loose
Person(user, "User", "", $tags="Customer+Internal")
Container_Boundary(worker, "Worker") {
  Component(queue_reader, "Queue Reader", "Go", "Reads the queue.")
}
Container(api, "Orders API", "API: Spring", "Takes orders.")
Rel(user, api, "Places orders with", "HTTPS")
Rel(queue_reader, api, "Calls")
@enduml
)";

// Exported and read back, a model keeps every element with its kind, technology, tags and
// parents at every depth, every relationship, and every view with its type, scope and
// description. Structurizr's DSL is a model and holds all of it; C4-PlantUML draws views, so
// what no view shows is named at the top of its file and the lines it keeps are those drawn.
// The exports once wrote a person inside an enterprise as a container, a deployment node as a
// software system, a container without a system as one, the kind into an empty technology, user
// tags as kind names, and left out what no view showed.
TEST(C4RoundTrip, ExportedAndReadBackKeepsEveryElementRelationshipAndView) {
    struct Case {
        std::string_view sample;
        std::string_view format;
        // Said at the top of the file, where the format cannot hold something.
        std::string_view not_kept;
    };
    const Case cases[] = {
        {"context-enterprise.puml", "structurizr", ""},
        {"context-enterprise.puml", "plantuml", ""},
        {"container-techtribesjs.puml", "structurizr", ""},
        {"container-techtribesjs.puml", "plantuml", ""},
        // A landscape view of Structurizr shows no element nested in another.
        {"deployment-bigbankplc.puml", "structurizr",
         "    # Not on the view \"Deployment Diagram for Internet Banking System - Live\", which Structurizr draws as "
         "a system landscape view: API Application, Database, Database, Web Application, Mobile App, Single Page "
         "Application.\n"},
        {"deployment-bigbankplc.puml", "plantuml", ""},
        {"groups-nested.dsl", "structurizr", ""},
        {"groups-nested.dsl", "plantuml", "' Not written, as they are on no view: Capability 1, Service A, A API"},
        {"bank-context.dsl", "structurizr", ""},
        {"bank-context.dsl", "plantuml",
         "' Not written, as they are on no view: Sign-in Controller, Mainframe Banking System Facade, E-mail "
         "System.\n"},
        {"microservices-excerpt.dsl", "structurizr", ""},
        {"microservices-excerpt.dsl", "plantuml", ""},
        {"c4-implied-desc-tags.dsl", "structurizr", ""},
        {"c4-implied-desc-tags.dsl", "plantuml", ""},
        {"loose.puml", "structurizr", ""},
        {"loose.puml", "plantuml", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} through {}", c.sample, c.format));
        const std::string text = c.sample == "loose.puml" ? std::string(kLooseContainer) : read_fixture(c.sample);
        const model::Model first = imported(c.sample, text);
        ASSERT_FALSE(first.elements.empty());
        auto exported = export_diagrams(first, {}, c.format);
        ASSERT_TRUE(exported.has_value()) << exported.error().text();
        const model::Model again = imported(c.format == "structurizr" ? "back.dsl" : "back.puml", *exported);
        if (!c.not_kept.empty()) {
            EXPECT_NE(exported->find(c.not_kept), std::string::npos) << *exported;
        }
        if (c.format == "structurizr") {
            // A C4-PlantUML file has no view types, so only a Structurizr one is held to them.
            const bool typed = c.sample.ends_with(".dsl");
            const Described before = described(first, typed);
            const Described after = described(again, typed);
            EXPECT_EQ(after.elements, before.elements) << *exported;
            EXPECT_EQ(after.relationships, before.relationships) << *exported;
            if (c.not_kept.empty()) {
                EXPECT_EQ(after.views, before.views) << *exported;
                EXPECT_EQ(exported->find("# Not"), std::string::npos) << *exported;
            }
            continue;
        }
        std::set<std::string_view> shown;
        for (const auto& view : first.views)
            for (const auto& node : view->nodes)
                if (const auto* element = model::find_element(first, node.element)) shown.insert(element->name);
        EXPECT_EQ(described(again, false).elements, described(first, false, shown).elements) << *exported;
        EXPECT_EQ(drawn_lines(again), drawn_lines(first)) << *exported;
    }
}

// A context view draws the line its containers' relationships imply, as Structurizr does; the
// implied line is not written back, and a second import of the file adds no second one.
TEST(C4RoundTrip, AContextViewDrawsTheImpliedLineOnce) {
    const std::string text = read_fixture("c4-implied-desc-tags.dsl");
    auto first = sniff_diagram_format("bank.dsl", text);
    ASSERT_TRUE(first.has_value());
    draft::DocumentState state;
    state.model = model::empty_model();
    state.model.views.clear();
    ASSERT_TRUE(apply_diagram_import(state, *first).has_value());
    const auto lines_of = [](const model::Model& model, std::string_view view_name) {
        std::map<std::string_view, std::string_view> names;
        for (const auto& element : model.elements) names.emplace(element->id, element->name);
        std::vector<std::string> out;
        for (const auto& view : model.views)
            if (view->name == view_name)
                for (const auto* line : model::view_relationships(model, *view))
                    out.push_back(fmt::format("{} -> {} {}", names[line->source], names[line->target], line->label));
        std::ranges::sort(out);
        return out;
    };
    EXPECT_EQ(lines_of(state.model, "Context"),
              (std::vector<std::string>{"Customer -> Internet Banking Uses",
                                        "Internet Banking -> Mainframe Checks credentials with"}));
    // On the container view the bank is the boundary: its containers' own lines are drawn.
    EXPECT_EQ(lines_of(state.model, "Containers"),
              (std::vector<std::string>{"API -> Mainframe Checks credentials with", "Customer -> SPA Uses",
                                        "SPA -> API Makes API calls to"}));
    const std::size_t lines = state.model.relationships.size();
    auto again = sniff_diagram_format("bank.dsl", text);
    ASSERT_TRUE(again.has_value());
    ASSERT_TRUE(apply_diagram_import(state, std::move(*again)).has_value());
    EXPECT_EQ(state.model.relationships.size(), lines);
    auto exported = export_diagrams(state.model, {}, "structurizr");
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(exported->find("customer -> internet_banking"), std::string::npos) << *exported;
    EXPECT_NE(exported->find("customer -> spa \"Uses\""), std::string::npos) << *exported;
}

// A left-to-right C4-PlantUML diagram came in as a tall column on a Custom view: the layout
// lines keep their direction, and the view takes the C4 level its macros name.
TEST(C4RoundTrip, APlantUmlDiagramKeepsItsDirectionAndC4Level) {
    struct Case {
        std::string_view text;
        std::string_view direction;
        vocabulary::Viewpoint viewpoint;
    };
    const Case cases[] = {
        {"@startuml\nLAYOUT_LEFT_RIGHT()\nPerson(u, \"U\")\nSystem_Boundary(s, \"S\") {\nContainer(a, \"A\", "
         "\"Go\")\n}\nRel(u, a, \"Uses\")\n@enduml\n",
         "lr", vocabulary::Viewpoint::container},
        {"@startuml\nLAYOUT_TOP_DOWN()\nPerson(u, \"U\")\nSystem(s, \"S\")\n@enduml\n", "tb",
         vocabulary::Viewpoint::system_context},
        {"@startuml\nLAYOUT_LANDSCAPE()\nContainer_Boundary(a, \"A\") {\nComponent(c, \"C\", \"Go\")\n}\n@enduml\n",
         "lr", vocabulary::Viewpoint::component},
        {"@startuml\nDeployment_Node(n, \"N\") {\nContainer(a, \"A\", \"Go\")\n}\n@enduml\n", "",
         vocabulary::Viewpoint::deployment},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const model::Model read = imported("diagram.puml", c.text);
        ASSERT_EQ(read.views.size(), 1u);
        EXPECT_EQ(property_of(read.views[0]->properties, model::kLayoutDirection), c.direction);
        EXPECT_EQ(read.views[0]->viewpoint, c.viewpoint);
    }
}

// A Mermaid C4 diagram is read with the C4 macros it shares with C4-PlantUML; read as a
// flowchart it came in as boxes named after the macros' arguments and no line.
TEST(MermaidC4, ReadsItsElementsAndRelationships) {
    struct Case {
        std::string_view name;
        std::string text;
        std::vector<std::string> elements;
        std::vector<std::string> relationships;
    };
    const Case cases[] = {
        {"mermaid-c4context.mmd",
         [] {
             std::ifstream in(std::filesystem::path(QUAV_SOURCE_DIR) /
                              "tests/fixtures/interchange/mermaid/mermaid-c4context.mmd");
             return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
         }(),
         {"ISBN Registry: Database, external", "Library System: Software system, ", "Loan Events: Queue, ",
          "Payment Provider: Software system, external", "Reader: Person, ", "Supplier: Person, external"},
         {"Library System -> ISBN Registry Looks up titles", "Library System -> Loan Events Publishes loans",
          "Library System -> Payment Provider Charges late fees", "Reader -> Library System Searches and borrows",
          "Supplier -> Library System Sends new titles"}},
        // A dynamic diagram numbers its steps first.
        {"pasted.txt",
         "%% steps\nC4Dynamic\n  Container_Boundary(b, \"Shop\") {\n    Container(web, \"Web\", \"React\")\n"
         "    Container(api, \"API\", \"Go\")\n  }\n  RelIndex(1, web, api, \"Sends the order\")\n"
         "  UpdateRelStyle(web, api, $offsetY=\"-40\")\n",
         {"API: Container, ", "Shop: Container, ", "Web: Container, "},
         {"Web -> API Sends the order"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const model::Model read = imported(c.name, c.text);
        std::map<std::string_view, std::string_view> names;
        std::vector<std::string> elements;
        for (const auto& element : read.elements) {
            names.emplace(element->id, element->name);
            elements.push_back(fmt::format("{}: {}, {}", element->name, vocabulary::element_kind_label(element->kind),
                                           fmt::join(element->tags, ",")));
        }
        std::vector<std::string> relationships;
        for (const auto& line : read.relationships)
            relationships.push_back(fmt::format("{} -> {} {}", names[line->source], names[line->target], line->label));
        std::ranges::sort(elements);
        std::ranges::sort(relationships);
        EXPECT_EQ(elements, c.elements);
        EXPECT_EQ(relationships, c.relationships);
    }
}

// The C4-PlantUML export wrote the kind into an empty technology ("Container", "Group"), so
// every round trip through it added one.
TEST(C4RoundTrip, AnEmptyTechnologyStaysEmptyThroughC4PlantUml) {
    model::Model model = model::empty_model();
    auto add = [&](std::string id, vocabulary::ElementKind kind, std::string name, std::optional<std::string> parent) {
        model::Element element = model::new_element(std::move(id), kind, std::move(name));
        element.parent = std::move(parent);
        model.elements.push_back(model::share(std::move(element)));
    };
    add("g", vocabulary::ElementKind::group, "Payments", std::nullopt);
    add("s", vocabulary::ElementKind::service, "Ledger", "g");
    add("c", vocabulary::ElementKind::container, "Web", "g");
    add("t", vocabulary::ElementKind::team, "Billing team", std::nullopt);
    add("n", vocabulary::ElementKind::server, "Host", "t");
    model::View view;
    view.id = "v";
    view.name = "All";
    for (const auto& element : model.elements) view.nodes.push_back(model::place_node(element->id, 0, 0));
    model.views = {model::share(std::move(view))};
    auto text = export_diagrams(model, {}, "plantuml");
    ASSERT_TRUE(text.has_value());
    const model::Model again = imported("back.puml", *text);
    EXPECT_EQ(elements_of(again), elements_of(model)) << *text;
}

} // namespace
} // namespace quav::core::interchange

namespace quav::core::interchange {
namespace {

std::vector<std::string> relationship_tags_of(const model::Model& model) {
    std::map<std::string_view, std::string_view> names;
    for (const auto& element : model.elements) names.emplace(element->id, element->name);
    std::vector<std::string> out;
    for (const auto& line : model.relationships)
        if (property_of(line->properties, model::kInferred).empty())
            out.push_back(fmt::format("{} -> {} [{}]", names[line->source], names[line->target],
                                      property_of(line->properties, model::kRelationshipTags)));
    std::ranges::sort(out);
    return out;
}

// A relationship's tags were dropped without a word: the DSL's inline tags token, a tags
// statement in its block and a relationship archetype's tag, C4-PlantUML's and Mermaid's $tags.
// Read, they are the relationship's own, and both exports write them back.
TEST(C4RoundTrip, RelationshipTagsAreReadAndWrittenBack) {
    struct Case {
        std::string_view file;
        std::string_view text;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"tags.dsl",
         "workspace {\n model {\n  archetypes {\n   async = -> {\n    tag \"Async\"\n   }\n  }\n"
         "  a = softwareSystem \"A\"\n  b = softwareSystem \"B\"\n  c = softwareSystem \"C\"\n"
         "  a -> b \"Calls\" \"JSON\" \"Sync,Critical\"\n  b -> c \"Publishes\" {\n   tags \"Events\"\n  }\n"
         "  c --async-> a \"Notifies\"\n }\n}\n",
         {"A -> B [Sync,Critical]", "B -> C [Events]", "C -> A [Async]"}},
        {"tags.puml",
         "@startuml\nSystem(a, \"A\")\nSystem(b, \"B\")\nRel(a, b, \"Calls\", \"JSON\", $tags=\"Sync+Critical\")\n"
         "Rel_Back(a, b, \"Answers\", $tags=\"Reply\")\n@enduml\n",
         {"A -> B [Sync,Critical]", "B -> A [Reply]"}},
        {"tags.mmd", "C4Context\n  System(a, \"A\")\n  System(b, \"B\")\n  Rel(a, b, \"Calls\", \"JSON\", $tags=\"Sync\")\n",
         {"A -> B [Sync]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const model::Model first = imported(c.file, std::string(c.text));
        EXPECT_EQ(relationship_tags_of(first), c.tags);
        for (const std::string_view format : {"structurizr", "plantuml"}) {
            SCOPED_TRACE(format);
            auto exported = export_diagrams(first, {}, format);
            ASSERT_TRUE(exported.has_value());
            const model::Model again = imported(format == "structurizr" ? "back.dsl" : "back.puml", *exported);
            EXPECT_EQ(relationship_tags_of(again), c.tags) << *exported;
        }
    }
}

// BiRel came in as a one-way Rel and went out as two Rels, without a word: it is one
// relationship drawn with an arrow at each end, written back as BiRel, and through the DSL,
// which relates one way only, with a mark its import reads.
TEST(C4RoundTrip, ABiRelStaysOneTwoWayRelationship) {
    struct Case {
        std::string_view file;
        std::string_view text;
    };
    const Case cases[] = {
        {"two-way.puml", "@startuml\nContainer(a, \"A\", \"Go\")\nContainer(b, \"B\", \"Go\")\n"
                         "BiRel(a, b, \"Syncs with\", \"gRPC\")\nRel(b, a, \"Notifies\")\n@enduml\n"},
        {"two-way.mmd", "C4Container\n  Container(a, \"A\", \"Go\")\n  Container(b, \"B\", \"Go\")\n"
                        "  BiRel_R(a, b, \"Syncs with\", \"gRPC\")\n  Rel(b, a, \"Notifies\")\n"},
    };
    const auto lines = [](const model::Model& model) {
        std::map<std::string_view, std::string_view> names;
        for (const auto& element : model.elements) names.emplace(element->id, element->name);
        std::vector<std::string> out;
        for (const auto& line : model.relationships)
            out.push_back(fmt::format("{} -> {} {} [{}]", names[line->source], names[line->target], line->label,
                                      property_of(line->properties, model::kStyleArrow)));
        std::ranges::sort(out);
        return out;
    };
    const std::vector<std::string> expected{"A -> B Syncs with [both]", "B -> A Notifies []"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const model::Model first = imported(c.file, std::string(c.text));
        EXPECT_EQ(lines(first), expected);
        for (const std::string_view format : {"structurizr", "plantuml"}) {
            SCOPED_TRACE(format);
            auto exported = export_diagrams(first, {}, format);
            ASSERT_TRUE(exported.has_value());
            if (format == "plantuml") {
                EXPECT_NE(exported->find("BiRel(a, b, \"Syncs with\", \"gRPC\")"), std::string::npos) << *exported;
            }
            const model::Model again = imported(format == "structurizr" ? "back.dsl" : "back.puml", *exported);
            EXPECT_EQ(lines(again), expected) << *exported;
        }
    }
}

// A Mermaid C4Dynamic plays its messages in RelIndex order on the view; neither the DSL's static
// views nor C4-PlantUML hold an order, and each export names what it leaves.
TEST(C4RoundTrip, ADynamicDiagramPlaysItsStepsAndTheExportsNameTheirLoss) {
    const model::Model read = imported("steps.mmd", "C4Dynamic\n Container(a, \"A\")\n Container(b, \"B\")\n"
                                                    " RelIndex(2, b, a, \"answers\")\n RelIndex(1, a, b, \"asks\")\n");
    ASSERT_EQ(read.views.size(), 1u);
    const std::string steps = property_of(read.views[0]->properties, model::kFlowSteps);
    EXPECT_LT(steps.find("asks"), steps.find("answers")) << steps;
    for (const std::string_view format : {"structurizr", "plantuml"}) {
        auto exported = export_diagrams(read, {}, format);
        ASSERT_TRUE(exported.has_value());
        EXPECT_NE(exported->find("Not kept: the order of the flow steps of the view"), std::string::npos) << *exported;
    }
}

// Containers of no system were written as systems with their kind in a property, so a component
// view of one came back as a container view, and Structurizr drew no containers: they are
// written inside one system of the export's own, which the file names and its import leaves out.
TEST(C4RoundTrip, ContainersOfNoSystemAreWrappedInOneSystemTheImportLeavesOut) {
    const model::Model first = imported("component.puml", read_fixture("c4puml-component.puml"));
    auto exported = export_diagrams(first, {}, "structurizr");
    ASSERT_TRUE(exported.has_value());
    EXPECT_NE(exported->find("ruvek_no_system = softwareSystem \"Without a system\""), std::string::npos) << *exported;
    EXPECT_NE(exported->find("component api_application \"API-components\""), std::string::npos) << *exported;
    EXPECT_NE(exported->find("    # SPA, API Application belong to no system: written inside the system \"Without a "
                             "system\", which only this file has and its import leaves out.\n"),
              std::string::npos)
        << *exported;
    const model::Model again = imported("back.dsl", *exported);
    EXPECT_EQ(elements_of(again), elements_of(first)) << *exported;
    ASSERT_EQ(again.views.size(), 1u);
    EXPECT_EQ(again.views[0]->viewpoint, vocabulary::Viewpoint::component);
    for (const auto& element : again.elements) EXPECT_FALSE(element->parent && element->parent->empty());
}

} // namespace
} // namespace quav::core::interchange
