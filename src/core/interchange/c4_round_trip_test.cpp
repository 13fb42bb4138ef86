// C4 diagrams read from the C4-PlantUML samples, exported to Structurizr DSL and to C4-PlantUML,
// and read back into an empty model: every element keeps its kind and technology, and every
// view shows the same elements. The exports once wrote a person inside an enterprise as a
// container, a deployment node as a software system, and the kind into an empty technology.
#include "base/test_source_dir.hpp"
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/export_diagrams.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace quav::core::interchange {
namespace {

std::string read_fixture(std::string_view file) {
    std::ifstream in(std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/interchange/c4-plantuml" / file);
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

// Each element as "name: kind, technology", and each view's element names in one line.
std::multiset<std::string> elements_of(const model::Model& model) {
    std::multiset<std::string> out;
    for (const auto& element : model.elements)
        out.insert(fmt::format("{}: {}, {}", element->name, vocabulary::element_kind_label(element->kind),
                               element->technology));
    return out;
}

std::multiset<std::string> memberships_of(const model::Model& model) {
    std::map<std::string_view, std::string_view> names;
    for (const auto& element : model.elements) names.emplace(element->id, element->name);
    std::multiset<std::string> out;
    for (const auto& view : model.views) {
        std::multiset<std::string_view> shown;
        for (const auto& node : view->nodes) shown.insert(names[node.element]);
        out.insert(fmt::format("{}", fmt::join(shown, ", ")));
    }
    return out;
}

TEST(C4RoundTrip, ExportedAndReadBackKeepsKindsTechnologiesAndViews) {
    struct Case {
        std::string_view sample;
        std::string_view format;
        // What the file says it could not keep, where the other format has no way to.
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
         "a system landscape view: bigbank-api***\\tx8, Apache Tomcat, API Application, bigbank-db01, Oracle - "
         "Primary, Database, bigbank-db02, Oracle - Secondary, Database, bigbank-web***\\tx4, Apache Tomcat, Web "
         "Application, Mobile App, Web Browser, Single Page Application.\n"},
        {"deployment-bigbankplc.puml", "plantuml", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} through {}", c.sample, c.format));
        const model::Model first = imported(c.sample, read_fixture(c.sample));
        ASSERT_FALSE(first.elements.empty());
        auto text = export_diagrams(first, {}, c.format);
        ASSERT_TRUE(text.has_value()) << text.error().text();
        const model::Model again = imported(c.format == "structurizr" ? "back.dsl" : "back.puml", *text);
        EXPECT_EQ(elements_of(again), elements_of(first)) << *text;
        if (c.not_kept.empty()) {
            EXPECT_EQ(memberships_of(again), memberships_of(first)) << *text;
            EXPECT_EQ(text->find("# Not"), std::string::npos) << *text;
        } else {
            EXPECT_NE(text->find(c.not_kept), std::string::npos) << *text;
        }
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
