/*
 * Drives the layout edits from their JSON form through the edit engine, so parsing, labels,
 * history and layout are tested together. The first test goes through `apply_with_history` and
 * takes the step back, the second uses `apply_edit` directly on a model. Whole models are compared
 * as JSON text, which also catches changes outside the laid-out view.
 */
#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/edit/history.hpp"
#include "core/model/document.hpp"

#include <gtest/gtest.h>

namespace quav::core::edit {
namespace {

using model::ElementKind;
using model::Model;
using testing::add_element;
using testing::add_line;
using testing::add_view;
using testing::op_from;

// The smallest document the engine's history takes: the layout room sits below the drafts, whose
// document state holds more.
struct DocumentState {
    Model model;
    HistoryStack undo;
    HistoryStack redo;
    std::uint64_t revision = 0;
    bool dirty = false;
};

std::vector<std::pair<double, double>> positions(const model::View& view) {
    std::vector<std::pair<double, double>> out;
    for (const auto& node : view.nodes) out.emplace_back(node.x, node.y);
    return out;
}

// Both boxes start on the same spot, and the line carries routing styles and a stored bend point,
// so the layout has something to clean up and the undo has something to restore.
TEST(LayoutEdits, AutoLayoutIsOneUndoableStep) {
    DocumentState state;
    state.model = testing::bare_model();
    add_element(state.model, "a", ElementKind::application, "A");
    add_element(state.model, "b", ElementKind::application, "B");
    add_line(state.model, "r1", "a", "b", {{"style.routed", "1"}, {"style.from", "right"}});
    add_view(state.model, "v1", "Overview", {model::place_node("a", 7, 7), model::place_node("b", 7, 7)},
             {{"points.r1", "1,1"}});
    // Taken before the first edit and used twice: after the undo, and after the failed edit, which
    // must leave the model as it was.
    const std::string before = model::model_to_json(state.model);

    auto laid_out = apply_with_history(state, op_from(R"({"op":"auto_layout","view":"v1","grid":20})"));
    ASSERT_TRUE(laid_out) << model::fmt_core_error(laid_out.error());
    EXPECT_EQ(laid_out->created, std::nullopt);
    // The second layer would start at y = 254; the grid of 20 moves it to 260, while 60 is already
    // a multiple.
    EXPECT_EQ(positions(testing::view(state.model, "v1")),
              (std::vector<std::pair<double, double>>{{60, 60}, {60, 260}}));
    // The bend point was the view's only property, so an empty map shows that the layout removed
    // it.
    EXPECT_TRUE(testing::view(state.model, "v1").properties.empty());
    EXPECT_EQ(history_labels(state).undo, std::vector<std::string>{"Auto layout Overview"});

    ASSERT_TRUE(undo_edit(state));
    EXPECT_EQ(model::model_to_json(state.model), before) << "routing, bend points and places all come back";

    // An unknown view is reported by the layout itself, and the error reaches the caller
    // unchanged.
    auto missing = apply_with_history(state, op_from(R"({"op":"auto_layout","view":"v9"})"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(model::fmt_core_error(missing.error()), "view 'v9' not found");
    EXPECT_EQ(model::model_to_json(state.model), before);
}

// The model holds five code elements and one person, so the viewpoint has something to leave out.
// The line from `mod` to `fn` gives the layout one connected pair beside loose boxes.
TEST(LayoutEdits, PopulateViewFillsAndLaysOutOnce) {
    Model model = testing::bare_model();
    for (auto [id, kind] : {std::pair{"pkg", ElementKind::code_package},
                            {"mod", ElementKind::code_module},
                            {"cls", ElementKind::code_class},
                            {"fn", ElementKind::code_function},
                            {"var", ElementKind::code_variable},
                            {"person", ElementKind::person}}) {
        add_element(model, id, kind, id);
    }
    add_line(model, "r1", "mod", "fn");
    add_view(model, "v1", "Code");
    // Set before the fill, because the viewpoint decides which kinds of element are taken.
    model::edit(model.views.front(), [](model::View& view) { view.viewpoint = model::Viewpoint::code_structure; });

    auto filled = apply_edit(model, op_from(R"({"op":"populate_view","view":"v1"})"));
    ASSERT_TRUE(filled) << model::fmt_core_error(filled.error());
    const auto& view = testing::view(model, "v1");
    std::vector<std::string> shown;
    for (const auto& node : view.nodes) shown.push_back(node.element);
    // The person is missing, and the nodes stand in the order in which the elements were added to
    // the model.
    EXPECT_EQ(shown, (std::vector<std::string>{"pkg", "mod", "cls", "fn", "var"}));
    for (const auto& node : view.nodes) {
        // No box is placed closer to the canvas edge than the margin of 60, so these bounds hold
        // wherever the layout puts it.
        EXPECT_GE(node.x, 60) << node.element;
        EXPECT_GE(node.y, 60) << node.element;
    }

    // Filling a view that is already complete must not alter the model in any way, so running the
    // edit again is harmless to the arrangement.
    const std::string once = model::model_to_json(model);
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"populate_view","view":"v1"})")));
    EXPECT_EQ(model::model_to_json(model), once) << "nothing to add: no second layout";

    // The same filling is reached through `add_view` with `populate`. The custom viewpoint takes
    // all six elements, the person included, and `created` holds the id of the new view.
    auto added = apply_edit(model, op_from(R"({"op":"add_view","name":"All","viewpoint":"custom","populate":true})"));
    ASSERT_TRUE(added);
    EXPECT_EQ(testing::view(model, *added->created).nodes.size(), 6u);
    EXPECT_GE(testing::view(model, *added->created).nodes.front().x, 60);
}

} // namespace
} // namespace quav::core::edit
