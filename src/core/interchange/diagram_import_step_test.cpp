#include "base/test_source_dir.hpp"
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/model/lookup.hpp"
#include "core/model/view_membership.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;

ImportedElement shape(std::string id, std::string name, std::optional<Bounds> bounds = {},
                      std::optional<ElementKind> kind = ElementKind::service) {
    ImportedElement element;
    element.source_id = std::move(id);
    element.name = std::move(name);
    element.bounds = bounds;
    element.kind = kind;
    return element;
}

ImportedDiagram page(std::string name, std::vector<ImportedElement> elements,
                     std::vector<ImportedRelationship> relationships = {}) {
    ImportedDiagram diagram;
    diagram.name = std::move(name);
    diagram.elements = std::move(elements);
    diagram.relationships = std::move(relationships);
    return diagram;
}

ImportedRelationship connection(std::string source, std::string target, std::string label = "") {
    ImportedRelationship line;
    line.source = std::move(source);
    line.target = std::move(target);
    line.label = std::move(label);
    return line;
}

TEST(DiagramToImport, GivesIdsViewsAndSharesShapesAcrossPages) {
    DiagramImport single;
    single.name = "Order flow";
    single.source = "drawio";
    single.diagrams.push_back(page("Page-1", {shape("7", "Shop")}));
    auto plan = diagram_to_import(single);
    ASSERT_EQ(plan.import.views.size(), 1u);
    EXPECT_EQ(plan.import.views[0].id, "drawio-view:order-flow/0");
    EXPECT_EQ(plan.import.views[0].name, "Order flow");
    EXPECT_EQ(plan.import.views[0].description, "Imported from draw.io");
    EXPECT_EQ(plan.import.elements[0].id, "drawio:order-flow/7");

    DiagramImport sales;
    sales.name = "Sales";
    sales.source = "drawio";
    auto table = [](std::string id, std::string name) {
        ImportedElement element = shape(std::move(id), std::move(name), {}, std::nullopt);
        element.columns.emplace_back().name = "id";
        return element;
    };
    sales.diagrams.push_back(page("One", {table("4", "  orders "), table("5", "Orders")}));
    sales.diagrams.push_back(page("Two", {table("9", "ORDERS"), shape("x", "")}));
    ImportedElement pinned = shape("p", "Pinned");
    pinned.model_id = " app-3 ";
    sales.diagrams[1].elements.push_back(pinned);
    plan = diagram_to_import(sales);
    std::vector<std::string> ids;
    for (const auto& element : plan.import.elements) ids.push_back(element.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"drawio:sales/0/4", "drawio:sales/0/5", "drawio:sales/1/x", "app-3"}));
    EXPECT_EQ(plan.import.elements[0].name, "  orders ");
    EXPECT_EQ(plan.import.elements[2].name, "(unnamed)");
    EXPECT_EQ(plan.import.views[1].element_ids,
              (std::vector<std::string>{"drawio:sales/0/4", "drawio:sales/1/x", "app-3"}));
    EXPECT_EQ(plan.import.views[0].viewpoint, vocabulary::Viewpoint::data_model);
}

// An element drawn on two pages is one element, which takes what either drawing says of it:
// the first page's drawing wins, and what it leaves empty the later one fills.
TEST(DiagramToImport, AnElementOnSeveralPagesTakesWhatEachDrawingSays) {
    DiagramImport c4;
    c4.name = "Shop";
    c4.source = "plantuml";
    auto drawn = [](std::string description, std::string technology, std::vector<std::string> tags) {
        ImportedElement element = shape("shop", "Shop", {}, ElementKind::software_system);
        element.description = std::move(description);
        element.technology = std::move(technology);
        element.tags = std::move(tags);
        return element;
    };
    // As a container view's boundary, then as the context view's box.
    c4.diagrams.push_back(page("Containers", {drawn("", "", {"core"}), shape("web", "Web")}));
    c4.diagrams.push_back(page("Context", {drawn("Sells things", "Java", {"core", "public"})}));
    c4.diagrams.push_back(page("Again", {drawn("Something else", "Go", {})}));
    const auto plan = diagram_to_import(c4);
    ASSERT_EQ(plan.import.elements.size(), 2u);
    const auto& shop = plan.import.elements[0];
    EXPECT_EQ(shop.name, "Shop");
    EXPECT_EQ(shop.description, "Sells things");
    EXPECT_EQ(shop.technology, "Java");
    EXPECT_EQ(shop.tags, (std::vector<std::string>{"core", "public"}));
    EXPECT_EQ(plan.import.views.size(), 3u);
}

TEST(ApplyDiagramImport, ScalesGeometryAndIsOneUndoStep) {
    draft::DocumentState state;
    state.model = model::empty_model();
    const model::Model original = state.model;
    DiagramImport diagram;
    diagram.name = "Order flow";
    diagram.source = "drawio";
    diagram.diagrams.push_back(
        page("Page-1",
             {shape("1", "A", Bounds{0, 0, 80, 40}), shape("2", "B", Bounds{100, 50, 120, 60}),
              shape("3", "C", Bounds{0, 0, 120, 60})},
             {connection("1", "2", "calls"), connection("1", "1"), connection("1", "elsewhere")}));
    diagram.warnings = {"page: a warning"};
    auto outcome = apply_diagram_import(state, diagram);
    ASSERT_TRUE(outcome.has_value()) << model::fmt_core_error(outcome.error());
    EXPECT_EQ(outcome->summary.elements_added, 3u);
    EXPECT_EQ(outcome->summary.relationships_added, 1u);
    // The line from A to itself is left out by the merge, and said so.
    EXPECT_EQ(outcome->notes,
              (std::vector<std::string>{
                  "page: a warning",
                  "The line A → A was left out: a line from an element to itself is kept only for a key."}));
    ASSERT_EQ(state.undo.size(), 1u);
    EXPECT_EQ(state.undo.back().label, "Import Order flow (draw.io)");
    EXPECT_TRUE(state.dirty);
    const auto* view = model::find_view(state.model, "drawio-view:order-flow/0");
    ASSERT_TRUE(view);
    const auto* b = model::node_for_element(view->nodes, "drawio:order-flow/2");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x, 133);
    EXPECT_EQ(b->y, 67);
    EXPECT_EQ(b->w, 160);
    EXPECT_EQ(b->h, 80);

    // The same import again changes nothing and records nothing.
    auto again = apply_diagram_import(state, diagram);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(state.undo.size(), 1u);

    ASSERT_TRUE(edit::undo_edit(state));
    EXPECT_EQ(state.model, original);
}

TEST(ApplyDiagramImport, AFailedMergeLeavesTheDocumentAsItWas) {
    draft::DocumentState state;
    state.model = model::empty_model();
    state.dirty = false;
    const model::Model original = state.model;
    const auto revision = state.revision;
    DiagramImport diagram;
    diagram.name = "x";
    diagram.source = "drawio";
    diagram.diagrams.push_back(page("p", {shape("1", "A", Bounds{0, 0, 10, 10})}));
    merge::MergeSteps failing;
    failing.layout = [](model::Model&, std::string_view) -> model::CoreResult<void> {
        return std::unexpected(model::CoreError::invalid("layout failed"));
    };
    auto outcome = apply_diagram_import(state, diagram, failing);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(state.model, original);
    EXPECT_TRUE(state.undo.empty());
    EXPECT_FALSE(state.dirty);
    EXPECT_EQ(state.revision, revision);
}

TEST(ApplyDiagramImport, NotesShapesThatAimAtElementsAlreadyThere) {
    draft::DocumentState state;
    state.model = model::empty_model();
    state.model.elements.push_back(model::share(model::new_element("app-3", ElementKind::service, "Billing")));
    DiagramImport diagram;
    diagram.name = "x";
    diagram.source = "drawio";
    ImportedElement foreign = shape("1", "Renamed", Bounds{0, 0, 10, 10});
    foreign.model_id = "app-3";
    diagram.diagrams.push_back(page("p", {foreign}));
    auto outcome = apply_diagram_import(state, diagram);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->notes, (std::vector<std::string>{"1 shape(s) matched existing elements."}));
    EXPECT_EQ(model::find_element(state.model, "app-3")->name, "Renamed");
    ASSERT_TRUE(edit::undo_edit(state));
    EXPECT_EQ(model::find_element(state.model, "app-3")->name, "Billing");
}

// The merge and its layout run on a copy, outside the document, and go in only over the model
// they were worked out from: a document that moved on meanwhile is left as it is.
TEST(ApplyDiagramImport, AnImportPreparedOnACopyGoesInOnlyOverTheModelItCameFrom) {
    draft::DocumentState state;
    state.model = model::empty_model();
    DiagramImport diagram;
    diagram.name = "Order flow";
    diagram.source = "drawio";
    diagram.diagrams.push_back(page("Page-1", {shape("1", "A", Bounds{0, 0, 80, 40})}));
    std::size_t laid_out = 0;
    merge::MergeSteps watching;
    watching.layout = [&](model::Model& model, std::string_view) -> model::CoreResult<void> {
        ++laid_out;
        EXPECT_EQ(model.elements.size(), 1u);
        EXPECT_TRUE(state.model.elements.empty()) << "the merge ran in the document";
        return {};
    };
    auto stale = prepare_diagram_import(state.model, diagram, watching);
    ASSERT_TRUE(stale.has_value()) << model::fmt_core_error(stale.error());
    EXPECT_EQ(laid_out, 1u);
    EXPECT_TRUE(state.undo.empty());

    state.model.elements.push_back(model::share(model::new_element("app-3", ElementKind::service, "Billing")));
    const model::Model moved_on = state.model;
    EXPECT_FALSE(commit_diagram_import(state, std::move(*stale)));
    EXPECT_EQ(state.model, moved_on);
    EXPECT_TRUE(state.undo.empty());

    auto fresh = prepare_diagram_import(state.model, diagram);
    ASSERT_TRUE(fresh.has_value());
    const auto outcome = commit_diagram_import(state, std::move(*fresh));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->summary.elements_added, 1u);
    EXPECT_EQ(state.model.elements.size(), 2u);
    ASSERT_EQ(state.undo.size(), 1u);
    EXPECT_EQ(state.undo.back().label, "Import Order flow (draw.io)");
    ASSERT_TRUE(edit::undo_edit(state));
    EXPECT_EQ(state.model, moved_on);
}

} // namespace
} // namespace quav::core::interchange

namespace quav::core::interchange {
namespace {

// Nine messages between Alice and Bob came in as three lines, the last label winning, without a
// word: the merge folded every line of one pair and kind. Each label stays a line of its own, and
// the one label sent twice is named as the fold it is.
TEST(ApplyDiagramImport, KeepsTheMessagesBetweenOnePairApart) {
    std::ifstream in(std::filesystem::path(QUAV_SOURCE_DIR) /
                     "tests/fixtures/interchange/c4-plantuml/sequence-complex.puml");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto diagram = sniff_diagram_format("sequence.puml", text);
    ASSERT_TRUE(diagram.has_value()) << model::fmt_core_error(diagram.error());
    draft::DocumentState state;
    state.model = model::empty_model();
    auto outcome = apply_diagram_import(state, *diagram);
    ASSERT_TRUE(outcome.has_value()) << model::fmt_core_error(outcome.error());
    std::multiset<std::string> labels;
    for (const auto& line : state.model.relationships) labels.insert(line->label);
    EXPECT_EQ(labels, (std::multiset<std::string>{"Authentication Request", "Authentication Accepted", "DNS Attack",
                                                  "hello", "Authentication Response", "Another authentication Request",
                                                  "another authentication Response", "calls via phone"}));
    EXPECT_NE(std::ranges::find(outcome->notes, "2 lines Alice → Bob “Authentication Request” are one relationship: "
                                                "lines of the same label between the same pair are one line of the "
                                                "model."),
              outcome->notes.end());

    // The same file again finds every message where it is.
    const std::size_t lines = state.model.relationships.size();
    ASSERT_TRUE(apply_diagram_import(state, *diagram).has_value());
    EXPECT_EQ(state.model.relationships.size(), lines);
}

// An edited workspace imported again kept the line and the system it no longer has, and the
// reply did not say so.
TEST(ApplyDiagramImport, NamesWhatAFileImportedAgainNoLongerHas) {
    constexpr std::string_view kBefore = R"(workspace "Shop" {
    model {
        web = softwareSystem "Web"
        api = softwareSystem "API"
        old = softwareSystem "Legacy"
        web -> api "calls"
        web -> api "reads prices from"
        api -> old "syncs"
    }
})";
    constexpr std::string_view kAfter = R"(workspace "Shop" {
    model {
        web = softwareSystem "Web"
        api = softwareSystem "API"
        web -> api "calls"
    }
})";
    draft::DocumentState state;
    state.model = model::empty_model();
    auto first = sniff_diagram_format("shop.dsl", kBefore);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(apply_diagram_import(state, *first).has_value());
    auto again = sniff_diagram_format("shop.dsl", kAfter);
    ASSERT_TRUE(again.has_value());
    auto outcome = apply_diagram_import(state, *again);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->notes,
              (std::vector<std::string>{"The file no longer has Legacy; it stays in the model.",
                                        "The file no longer has the relationship Web → API “reads prices from”; it "
                                        "stays in the model."}));
}

} // namespace
} // namespace quav::core::interchange
