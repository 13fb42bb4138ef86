// The view and node edits, node moves and the bend points that travel with them.
#include "core/edit/apply_edit.hpp"

#include "core/edit/edit_test_support.hpp"
#include "core/model/document.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <tuple>

namespace quav::core::edit {
namespace {

using model::ElementKind;
using model::Model;
using model::Node;
using model::place_node;
using testing::op_from;
using testing::view;

// Elements A to D on view v1 in that stacking order; v2 shows A only.
Model view_model() {
    // Property values matter only to the update_view test; the x positions 10 apart are the
    // baseline for the expected shifts further down.
    Model model = testing::bare_model();
    for (const char* id : {"A", "B", "C", "D"}) testing::add_element(model, id, ElementKind::service, id);
    testing::add_view(model, "v1", "Main",
                      {place_node("A", 0, 0), place_node("B", 10, 0), place_node("C", 20, 0), place_node("D", 30, 0)},
                      {{"layout.mode", "compact"}, {"keep", "1"}});
    testing::add_view(model, "v2", "Other", {place_node("A", 5, 5)});
    return model;
}

// On success this yields a fixed marker instead of an empty string, so an edit that wrongly
// succeeds shows up readably against the expected error.
std::string error_text(const model::CoreResult<EditOutcome>& result) {
    return result ? std::string("(succeeded)") : model::fmt_core_error(result.error());
}

// Element ids in node order, back to front: bringing nodes to the front puts them at the end of
// this list.
std::vector<std::string> order(const model::View& v) {
    std::vector<std::string> ids;
    for (const auto& node : v.nodes) ids.push_back(node.element);
    return ids;
}

// The refused edits must leave the model's JSON exactly as it was, so a lookup has to fail before
// anything is written. The add_to_view case with both 'v9' and 'Z' absent also fixes the order of
// the checks: the element is looked up first, and only a known element gets as far as the view
// error.
TEST(ViewEdits, MissingViewsAndNodesAreRefusedWithoutAChange) {
    struct Case {
        std::string op;
        std::string error;
    };
    const Case cases[] = {
        {R"({"op":"update_view","id":"v9","name":"x"})", "view 'v9' not found"},
        {R"({"op":"resize_node","view":"v9","element":"A","w":100})", "view 'v9' not found"},
        {R"({"op":"resize_node","view":"v2","element":"B","w":100})", "'B' on this view not found"},
        {R"({"op":"reorder_nodes","view":"v9","elements":["A"],"to_front":true})", "view 'v9' not found"},
        {R"({"op":"delete_view","id":"v9"})", "view 'v9' not found"},
        {R"({"op":"add_to_view","view":"v9","element":"Z","x":0,"y":0})", "element 'Z' not found"},
        {R"({"op":"add_to_view","view":"v9","element":"A","x":0,"y":0})", "view 'v9' not found"},
        {R"({"op":"remove_from_view","view":"v9","element":"A"})", "view 'v9' not found"},
        {R"({"op":"move_nodes","view":"v9","moves":[{"element":"A","x":1,"y":1}]})", "view 'v9' not found"},
        {R"({"op":"insert_template","template":"nope"})", "template 'nope' not found"},
    };
    for (const auto& c : cases) {
        Model model = view_model();
        const std::string before = model::model_to_json(model);
        EXPECT_EQ(error_text(apply_edit(model, op_from(c.op))), c.error) << c.op;
        EXPECT_EQ(model::model_to_json(model), before) << c.op;
    }
}

// A name of spaces counts as no name, and the viewpoint's label stands in for it. The edit reports
// the new id in `created`, which is how a caller finds the view it has just made.
TEST(ViewEdits, AddViewNamesTheViewAfterItsViewpointWhenBlank) {
    Model model = view_model();
    auto added = apply_edit(model, op_from(R"({"op":"add_view","name":"   ","viewpoint":"data_flow"})"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->created, "view-101");
    const auto& made = view(model, "view-101");
    EXPECT_EQ(made.name, "Data flow");
    EXPECT_TRUE(made.show_fields);
    EXPECT_TRUE(made.nodes.empty());
    EXPECT_EQ(made.viewpoint, model::Viewpoint::data_flow);
}

// Blank texts are treated differently by field: a blank name keeps the old name, since a view must
// be called something, while a blank description clears the stored one.
TEST(ViewEdits, UpdateViewMergesPropertiesAndTrims) {
    Model model = view_model();
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"update_view","id":"v1","name":"   ","description":" d ",
        "viewpoint":"security","properties":{"layout.mode":"","a":"1"}})")));
    EXPECT_EQ(view(model, "v1").name, "Main");
    EXPECT_EQ(view(model, "v1").description, "d");
    EXPECT_EQ(view(model, "v1").viewpoint, model::Viewpoint::security);
    // An empty value removes its key, a new key is added and an unmentioned one stays: layout.mode
    // goes, a arrives, keep remains.
    EXPECT_EQ(view(model, "v1").properties, (base::json::TextMap{{"a", "1"}, {"keep", "1"}}));

    // This edit carries neither properties nor a name, so it also shows that an absent field
    // leaves the name alone just as a blank one does.
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"update_view","id":"v1","description":"  ","show_fields":false})")));
    EXPECT_EQ(view(model, "v1").description, "");
    EXPECT_FALSE(view(model, "v1").show_fields);
    EXPECT_EQ(view(model, "v1").name, "Main");
}

TEST(ViewEdits, ResizeNodeClampsAndClearsSizes) {
    struct Case {
        std::string fields;
        Node expected;
    };
    const Case cases[] = {
        {R"("w":10,"h":10)", place_node("B", 10, 0, 80.0, 40.0)},
        {R"("w":50000,"h":50000)", place_node("B", 10, 0, 20000.0, 20000.0)},
        {R"("w":120.5,"h":60)", place_node("B", 10, 0, 120.5, 60.0)},
        {R"("x":7,"y":8)", place_node("B", 7, 8)},
        {R"("w":100,"x":null)", place_node("B", 10, 0, 100.0, std::nullopt)},
    };
    for (const auto& c : cases) {
        Model model = view_model();
        // B needs stored sizes beforehand, or the rows that expect a cleared size would pass
        // without anything having been cleared.
        model::edit(model.views[0], [](model::View& v) {
            v.nodes[1].w = 300;
            v.nodes[1].h = 200;
        });
        ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"resize_node","view":"v1","element":"B",)" + c.fields + "}")));
        EXPECT_EQ(view(model, "v1").nodes[1], c.expected) << c.fields;
    }
}

// The listed nodes move as a block that keeps the order they had on the view, not the order of the
// request: ["C","A"] to the front gives B, D, A, C, because A was beneath C already. Ids not on
// the view are passed over, and an empty list succeeds without a change.
TEST(ViewEdits, ReorderNodesMovesTheListedNodesAboveOrBeneathTheRest) {
    struct Case {
        std::string elements;
        bool to_front;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {R"(["C","A"])", true, {"B", "D", "A", "C"}},
        {R"(["C","A"])", false, {"A", "C", "B", "D"}},
        {R"(["Z"])", true, {"A", "B", "C", "D"}},
        {R"([])", false, {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases) {
        Model model = view_model();
        std::string op = R"({"op":"reorder_nodes","view":"v1","elements":)" + c.elements + R"(,"to_front":)" +
                         (c.to_front ? "true" : "false") + "}";
        ASSERT_TRUE(apply_edit(model, op_from(op)));
        EXPECT_EQ(order(view(model, "v1")), c.order) << op;
    }
}

// The steps build on one model, so their order matters: the delete leaves v1 as views[0], and the
// final order check relies on E having been added and removed again.
TEST(ViewEdits, DeleteAddAndRemoveNodes) {
    Model model = view_model();
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"delete_view","id":"v2"})")));
    EXPECT_EQ(model.views.size(), 1u);
    // Deleting a view takes away its nodes only; the elements belong to the model and stay.
    EXPECT_EQ(model.elements.size(), 4u);

    // Adding an element that is already shown moves its node instead of making a second one. The
    // width set here must survive that, and B must keep its place in the stacking order.
    model::edit(model.views[0], [](model::View& v) { v.nodes[1].w = 300; });
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"add_to_view","view":"v1","element":"B","x":50,"y":60})")));
    EXPECT_EQ(view(model, "v1").nodes[1], place_node("B", 50, 60, 300.0));
    testing::add_element(model, "E", ElementKind::queue, "E");
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"add_to_view","view":"v1","element":"E","x":1,"y":2})")));
    // A newly shown element goes to the end of the nodes, on top of the others.
    EXPECT_EQ(view(model, "v1").nodes.back(), place_node("E", 1, 2));

    // Taking away an element that is not on the view is a success without effect, unlike naming an
    // absent view, which is refused.
    const std::string before = model::model_to_json(model);
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"remove_from_view","view":"v1","element":"Z"})")));
    EXPECT_EQ(model::model_to_json(model), before);
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"remove_from_view","view":"v1","element":"E"})")));
    EXPECT_EQ(order(view(model, "v1")), (std::vector<std::string>{"A", "B", "C", "D"}));
}

// Lines r1 (A to B) and r2 (C to D) with stored bend points on v1.
Model bend_model() {
    Model model = view_model();
    testing::add_line(model, "r1", "A", "B");
    testing::add_line(model, "r2", "C", "D");
    model::edit(model.views[0], [](model::View& v) {
        // The three entries cover separate rules: r1 has a fraction that reveals whether points
        // were rewritten, r2 mixes unreadable points with one good one, and r9 belongs to no line
        // in the model.
        v.properties = {{"points.r1", "100,50;130.4,50"}, {"points.r2", "12;abc,5;1,2"}, {"points.r9", "0,0"}};
    });
    return model;
}

// Builds a move_nodes edit on v1. The "w":999 in its entries is there to be ignored: a move
// changes positions only, and the size checks would fail if it were applied.
std::string moves(std::initializer_list<std::tuple<const char*, double, double>> entries) {
    std::string out = R"({"op":"move_nodes","view":"v1","moves":[)";
    bool first = true;
    for (const auto& [element, x, y] : entries) {
        if (!first) out += ",";
        out += fmt::format(R"({{"element":"{}","x":{},"y":{},"w":999}})", element, x, y);
        first = false;
    }
    return out + "]}";
}

// The points of r1 shift when A and B move by nearly the same amount, and are then rounded: with A
// moved by (10,20), 130.4,50 becomes 140,70. Shifts of 10 and 10.4 still count as together and A's
// is used, while 10 and 11 do not. A zero shift leaves the text alone, so 130.4 keeps its
// fraction. Halves round away from zero: 100 - 100.5 gives -1.
TEST(NodeMoves, BendPointsFollowOnlyWhenBothEndsMoveTogether) {
    struct Case {
        std::string op;
        std::string r1_points;
    };
    // A is at (0,0) and B at (10,0).
    const Case cases[] = {
        {moves({{"A", 10, 20}, {"B", 20, 20}}), "110,70;140,70"},
        {moves({{"A", 10, 20}}), "100,50;130.4,50"},
        {moves({{"A", 10, 0}, {"B", 20.4, 0}}), "110,50;140,50"},
        {moves({{"A", 10, 0}, {"B", 21, 0}}), "100,50;130.4,50"},
        {moves({{"A", 0, 0}, {"B", 10, 0}}), "100,50;130.4,50"},
        {moves({{"A", -100.5, -50}, {"B", -90.5, -50}}), "-1,0;30,0"},
        // A later entry for the same element replaces the earlier shift.
        {moves({{"A", 50, 50}, {"A", 10, 20}, {"B", 20, 20}}), "100,50;130.4,50"},
        {moves({{"Z", 1, 1}, {"A", 10, 20}, {"B", 20, 20}}), "110,70;140,70"},
    };
    // In the case that lists A twice, the second shift is measured from where the first entry put
    // A: (10,20) - (50,50) = (-40,-30). B moves by (10,20), so the ends disagree and the points
    // stay, although A and B finish exactly as in the first case.
    for (const auto& c : cases) {
        Model model = bend_model();
        ASSERT_TRUE(apply_edit(model, op_from(c.op))) << c.op;
        EXPECT_EQ(view(model, "v1").properties.at("points.r1"), c.r1_points) << c.op;
        // Points stored for a line that does not exist are neither moved nor removed.
        EXPECT_EQ(view(model, "v1").properties.at("points.r9"), "0,0");
    }
}

// C and D both move by (5,0). In "12;abc,5;1,2" the first entry has no comma and the second no
// number for x, so only 1,2 survives, as 6,2.
TEST(NodeMoves, UnreadablePointsAreDroppedAndSizesKept) {
    Model model = bend_model();
    model::edit(model.views[0], [](model::View& v) { v.nodes[2].w = 150; });
    ASSERT_TRUE(apply_edit(model, op_from(moves({{"C", 25, 0}, {"D", 35, 0}}))));
    EXPECT_EQ(view(model, "v1").properties.at("points.r2"), "6,2");
    EXPECT_EQ(view(model, "v1").nodes[2], place_node("C", 25, 0, 150.0));

    // With no readable point left the property stays, holding an empty text; the key is not
    // erased.
    model::edit(model.views[0], [](model::View& v) { v.properties["points.r2"] = "x;1"; });
    ASSERT_TRUE(apply_edit(model, op_from(moves({{"C", 30, 0}, {"D", 40, 0}}))));
    EXPECT_EQ(view(model, "v1").properties.at("points.r2"), "");
}

// Nothing stops a view from holding two nodes for one element. A move then applies to the later
// one, and the earlier node must keep its position.
TEST(NodeMoves, TheLastNodeOfAnElementShownTwiceIsMoved) {
    Model model = view_model();
    model::edit(model.views[1], [](model::View& v) { v.nodes.push_back(place_node("A", 9, 9)); });
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"move_nodes","view":"v2","moves":[{"element":"A","x":1,"y":2}]})")));
    EXPECT_EQ(view(model, "v2").nodes[0], place_node("A", 5, 5));
    EXPECT_EQ(view(model, "v2").nodes[1], place_node("A", 1, 2));
}

} // namespace
} // namespace quav::core::edit
