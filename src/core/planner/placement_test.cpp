/*
 * Checks placement at three depths: a single box through place_plan_box, hand-made boxes through
 * place_boxes, and the whole operation through the edit engine with its history. The helpers build
 * boxes and options, run the placement and read the view back, parsing its "lanes" property so
 * that assertions can look up bands by lane and nodes by element. Many expected coordinates are
 * written as sums of margins, box sizes and gaps, which shows the measure each one depends on. The
 * edit tests run on generated sample models, so their counts depend on those models as well as on
 * the planner.
 */
#include "base/json/full_value.hpp"
#include "core/planner/placement.hpp"

#include "core/draft/document_state.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"
#include "core/planner/reference_plan.hpp"
#include "core/sample/stress_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quav::core::planner {
namespace {

using model::Model;
using vocabulary::Lane;

// The id doubles as the name, so assertions can find a box's node by the same short string.
PlanBox box(std::string id, Lane lane, std::vector<std::string> members = {}, bool collapsed = false) {
    return PlanBox{.id = id, .name = id, .members = std::move(members), .collapsed = collapsed, .lane = lane};
}

// Starts from the per-field defaults, so route and flows_only stay on and detail is "overview"
// unless a test changes them.
PlanOptions options_with(bool placeholders, bool bands = true) {
    PlanOptions options;
    options.placeholders = placeholders;
    options.bands = bands;
    options.cloud = "none";
    return options;
}

// `view` points into the model given to place, so that model must outlive this value; it stays
// null when the placement failed.
struct Placed {
    const model::View* view = nullptr;
    nlohmann::json lanes;
};

// A failed placement is reported here and gives back a null view. The band and node helpers read
// through the result without a check of their own, so a test that may fail has to stop first.
Placed place(Model& model, const PlanOptions& options, const std::vector<PlanBox>& boxes) {
    auto id = place_boxes(model, options, boxes);
    EXPECT_TRUE(id.has_value()) << (id ? "" : id.error().detail);
    Placed out;
    if (!id) return out;
    out.view = model::find_view(model, *id);
    out.lanes = nlohmann::json::parse(out.view->properties.at("lanes"));
    return out;
}

// The pointer leads into `placed.lanes` and lasts as long as that value. Null means the lane got
// no band, which several tests expect.
const nlohmann::json* band(const Placed& placed, std::string_view lane) {
    for (const auto& b : placed.lanes) {
        if (b["lane"] == lane) return &b;
    }
    return nullptr;
}

// Finds the first node of the element; a test for duplicates has to count the nodes itself.
const model::Node* node(const Placed& placed, std::string_view element) {
    for (const auto& n : placed.view->nodes) {
        if (n.element == element) return &n;
    }
    return nullptr;
}

// Fields other than the element and position keep their defaults, so comparing whole nodes also
// checks that the placement leaves those fields alone.
model::Node node_at(std::string element, double x, double y) {
    model::Node n;
    n.element = std::move(element);
    n.x = x;
    n.y = y;
    return n;
}

// Three expanded members fill two rows of two: the second column is 220 to the right, the second
// row 102 lower, and the height fits 40 + 2 * 102 = 244. Collapsed members sit exactly on their
// box, which keeps the plain height of 84.
TEST(PlacePlanBox, PlainExpandedAndCollapsedBoxes) {
    std::vector<std::string> collapsed;
    std::vector<model::Node> nodes;
    EXPECT_EQ(place_plan_box(collapsed, nodes, box("a", Lane::source), 10, 20), 84);
    EXPECT_EQ(place_plan_box(collapsed, nodes, box("s", Lane::transform, {"t1", "t2", "t3"}), 100, 200), 244);
    EXPECT_EQ(place_plan_box(collapsed, nodes, box("c", Lane::silver, {"m1", "m2"}, true), 5, 6), 84);
    EXPECT_EQ(place_plan_box(collapsed, nodes, box("d", Lane::silver, {}, true), 7, 8), 84);
    const std::vector<model::Node> expected = {
        node_at("a", 10, 20),    node_at("s", 100, 200),  node_at("t1", 100, 240),
        node_at("t2", 320, 240), node_at("t3", 100, 342), node_at("c", 5, 6),
        node_at("m1", 5, 6),     node_at("m2", 5, 6),     node_at("d", 7, 8),
    };
    // The comparison depends on order: each box's node comes right before the nodes of its
    // members.
    EXPECT_EQ(nodes, expected);
    // "d" is flagged collapsed but has no members, so it is not listed.
    EXPECT_EQ(collapsed, std::vector<std::string>{"c"});
}

TEST(PlaceOnReferenceArchitecture, GeometryOfLanesAndRows) {
    // Eight plain boxes in one main lane: two columns of 7 and 1.
    {
        Model model = edit::testing::bare_model();
        std::vector<PlanBox> boxes;
        for (int i = 0; i < 8; ++i) boxes.push_back(box(fmt::format("s{}", i), Lane::source));
        const auto placed = place(model, options_with(false, false), boxes);
        ASSERT_NE(placed.view, nullptr);
        // Two columns: 26 + 200 + 36 + 200 + 26 = 488. The height follows the full column of
        // seven: 58 + 7 * 84 + 6 * 34 + 26 = 876.
        EXPECT_EQ((*band(placed, "source"))["w"], 488);
        EXPECT_EQ((*band(placed, "source"))["h"], 876);
        // The empty Ingest lane still gets a band in the main row, 64 after the end of Source,
        // while the empty collaboration and bronze lanes get none with placeholders off.
        EXPECT_EQ((*band(placed, "ingest"))["x"], 488 + 64);
        EXPECT_EQ(node(placed, "s7")->x, 26 + 200 + 36);
        EXPECT_EQ(node(placed, "s7")->y, 58);
        EXPECT_EQ(node(placed, "s6")->y, 58 + 6 * (84 + 34));
        EXPECT_EQ(band(placed, "collaboration"), nullptr);
        EXPECT_EQ(band(placed, "bronze"), nullptr);
    }
    // One expanded box with three members in Transform.
    {
        Model model = edit::testing::bare_model();
        const auto placed = place(model, options_with(false, false), {box("sch", Lane::transform, {"t1", "t2", "t3"})});
        // Source and Ingest are empty but keep the width of one column, 26 + 200 + 26 = 252, each
        // followed by a gap of 64. Transform thus starts at 632 and its first box at 658.
        const double x = 2 * (252 + 64) + 26;
        EXPECT_EQ((*band(placed, "transform"))["w"], 26 + 460 + 26);
        EXPECT_EQ((*band(placed, "transform"))["h"], 58 + 244 + 26);
        EXPECT_EQ(node(placed, "t1")->x, x);
        EXPECT_EQ(node(placed, "t1")->y, 58 + 40);
        EXPECT_EQ(node(placed, "t2")->x, x + 220);
        EXPECT_EQ(node(placed, "t3")->y, 58 + 142);
        // No box is collapsed here, so the property is absent rather than an empty string.
        EXPECT_FALSE(placed.view->properties.contains("collapsed"));
    }
    // Empty source lane and placeholders: silver starts at 606.4, its node is rounded to 632.
    {
        Model model = edit::testing::bare_model();
        const auto placed = place(model, options_with(true, false), {box("x", Lane::ingest), box("sv", Lane::silver)});
        EXPECT_EQ((*band(placed, "ingest"))["x"], 316);
        // The band keeps its fraction while the node inside it, at 606.4 + 26 = 632.4, takes a
        // whole number.
        EXPECT_DOUBLE_EQ((*band(placed, "silver"))["x"].get<double>(), 606.4);
        EXPECT_EQ(node(placed, "sv")->x, 632);
        EXPECT_EQ((*band(placed, "bronze"))["w"], 252);
        EXPECT_EQ((*band(placed, "bronze"))["placeholder"].is_string(), true);
        // Even with placeholders on, the empty general storage lane gets no band, unlike bronze.
        EXPECT_EQ(band(placed, "storage"), nullptr);
        // An empty placeholder is as tall as a lane with one plain box: 58 + 84 + 26 = 168.
        EXPECT_EQ((*band(placed, "bronze"))["h"], 168);
        EXPECT_EQ((*band(placed, "source"))["placeholder"].is_string(), true);
    }
}

TEST(PlaceOnReferenceArchitecture, BandsCommonGroupsAndProperties) {
    Model model = edit::testing::bare_model();
    // "src" appears twice on purpose. The planner keys its boxes by id, so this case arises by
    // handing boxes straight to place_boxes.
    const std::vector<PlanBox> boxes = {box("src", Lane::source), box("idp", Lane::integrate),
                                        box("uc", Lane::governance), box("sch", Lane::gold, {"g1", "g2"}, true),
                                        box("src", Lane::serve)};
    PlanOptions options = options_with(false);
    // Surrounding spaces are accepted in the cloud name, as the product list below shows; the
    // second half of the test covers the capital letter.
    options.cloud = "  azure ";
    const auto placed = place(model, options, boxes);
    // Integrate band on top, main row below it, common group under the storage row.
    EXPECT_EQ((*band(placed, "source"))["y"], 258);
    const auto& top = *band(placed, "integrate");
    EXPECT_EQ(top["group"], "band");
    EXPECT_EQ(top["products"], "Entra ID · Key Vault · Azure OpenAI");
    EXPECT_EQ(node(placed, "idp")->x, 26);
    EXPECT_EQ(node(placed, "idp")->y, 58);
    const auto& common = *band(placed, "governance");
    EXPECT_EQ(common["w"], 236 + 16);
    EXPECT_EQ(common["h"], 118 + 50);
    EXPECT_EQ(band(placed, "orchestration"), nullptr);
    const double storage_bottom =
        (*band(placed, "gold"))["y"].get<double>() + (*band(placed, "gold"))["h"].get<double>();
    EXPECT_EQ(common["y"], storage_bottom + 64);
    // The element placed twice keeps its first node only.
    EXPECT_EQ(std::count_if(placed.view->nodes.begin(), placed.view->nodes.end(),
                            [](const model::Node& n) { return n.element == "src"; }),
              1);
    // The kept node is the one in Source, the earlier box in the list, at the lane's top of 258
    // plus the inner offset of 58.
    EXPECT_EQ(node(placed, "src")->y, 258 + 58);
    const auto& p = placed.view->properties;
    EXPECT_EQ(p.at("collapsed"), "sch");
    EXPECT_EQ(p.at("ref.planner"), "databricks-lakehouse");
    EXPECT_EQ(p.at("lines.route"), "around");
    EXPECT_EQ(p.at("style.fields"), "none");
    EXPECT_EQ(p.at("layout.flat"), "1");
    EXPECT_EQ(p.at("lines.kinds"), "data_flow,reads,writes,publishes,subscribes,triggers,calls,uses,serves");
    EXPECT_EQ(placed.view->name, "Lakehouse reference architecture");
    EXPECT_EQ(placed.view->viewpoint, model::Viewpoint::custom);
    EXPECT_FALSE(placed.view->show_fields);
    // Band order: main lanes, storage, the Integrate band, common groups.
    std::vector<std::string> order;
    for (const auto& b : placed.lanes) order.push_back(b["group"]);
    EXPECT_EQ(order,
              (std::vector<std::string>{"main", "main", "main", "main", "main", "main", "storage", "band", "common"}));

    // "Azure" is not folded to a cloud; the band off leaves the integrate and common boxes out.
    Model other = edit::testing::bare_model();
    // With bands off nothing stands above the main row, so Source starts at 0 instead of 258.
    PlanOptions off = options_with(false, false);
    off.cloud = "Azure";
    const auto bare = place(other, off, boxes);
    EXPECT_EQ(band(bare, "integrate"), nullptr);
    EXPECT_EQ(band(bare, "governance"), nullptr);
    EXPECT_EQ(node(bare, "idp"), nullptr);
    EXPECT_EQ(node(bare, "uc"), nullptr);
    EXPECT_EQ((*band(bare, "source"))["y"], 0);
}

TEST(PlaceOnReferenceArchitecture, ReLayingReplacesContentAndKeepsTheRest) {
    Model model = edit::testing::bare_model();
    // The view starts with values in both line properties, so the test can tell that switching an
    // option off erases the old value rather than leaving it.
    edit::testing::add_view(model, "v1", "Mine", {node_at("old", 1, 1)},
                            {{"lines.route", "around"}, {"lines.kinds", "x"}, {"own", "kept"}});
    PlanOptions options = options_with(false, false);
    options.route = false;
    options.flows_only = false;
    options.replace = "v1";
    const auto placed = place(model, options, {box("a", Lane::source)});
    EXPECT_EQ(placed.view->id, "v1");
    EXPECT_EQ(placed.view->name, "Mine");
    EXPECT_EQ(placed.view->nodes.size(), 1U);
    EXPECT_FALSE(placed.view->properties.contains("lines.route"));
    EXPECT_FALSE(placed.view->properties.contains("lines.kinds"));
    EXPECT_EQ(placed.view->properties.at("own"), "kept");
    EXPECT_EQ(model.views.size(), 1U);

    options.replace = "nope";
    // The whole model is compared as JSON, so a half-made view left behind by a failed placement
    // would show up.
    const std::string before = model::model_to_json(model);
    const std::vector<PlanBox> one = {box("a", Lane::source)};
    auto missing = place_boxes(model, options, one);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().detail, "view 'nope'");
    EXPECT_EQ(model::model_to_json(model), before);
    // `replace` still names the missing view, yet the error is about having nothing to place: the
    // empty list is judged before the view is looked up.
    auto empty = place_boxes(model, options, {});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().detail,
              "nothing to place: the scope has no sources, pipelines, tables, reports or systems");
}

// The text is spliced in as it stands, so it must be a complete JSON value.
edit::Op reference_op(std::string options_json) {
    return edit::testing::op_from(R"({"op":"reference_architecture","options":)" + options_json + "}");
}

TEST(ReferenceArchitectureEdit, CreatesThenReLaysTheSameScopeAndUndoIsExact) {
    draft::DocumentState state;
    state.model = sample::stress_model(40, 4);
    const std::string before = model::model_to_json(state.model);
    std::vector<std::string> picked;
    // Takes every third element up to twelve, so the scope is a real part of the model rather than
    // all of it.
    for (std::size_t i = 0; i < state.model.elements.size() && picked.size() < 12; i += 3) {
        picked.push_back(state.model.elements[i]->id);
    }

    auto created = edit::apply_with_history(state, reference_op(nlohmann::json{{"ids", picked}}.dump()));
    ASSERT_TRUE(created) << created.error().detail;
    const std::string view_id = *created->created;
    // Copied by value, because the edits below lay out this same view again and the copy is the
    // yardstick for its nodes.
    const auto first = *model::find_view(state.model, view_id);
    EXPECT_EQ(first.name, "Lakehouse architecture · selection");
    EXPECT_TRUE(first.properties.contains("ref.scope"));
    const std::string after_create = model::model_to_json(state.model);
    // The page re-lays with no scope of its own: the kept selection is planned again.
    auto again = edit::apply_with_history(
        state, reference_op(nlohmann::json{{"replace", view_id}, {"from_view", nullptr}}.dump()));
    ASSERT_TRUE(again) << again.error().detail;
    EXPECT_EQ(*again->created, view_id);
    EXPECT_EQ(model::find_view(state.model, view_id)->nodes, first.nodes);
    EXPECT_EQ(model::model_to_json(state.model), after_create);

    auto plain =
        edit::apply_with_history(state, reference_op(nlohmann::json{{"replace", view_id}, {"route", false}}.dump()));
    ASSERT_TRUE(plain) << plain.error().detail;
    EXPECT_FALSE(model::find_view(state.model, view_id)->properties.contains("lines.route"));
    EXPECT_EQ(model::find_view(state.model, view_id)->nodes, first.nodes);
    // Three edits ran but two steps are listed, newest first: the second edit left the model
    // exactly as it was and so was not recorded.
    EXPECT_EQ(edit::history_labels(state).undo,
              (std::vector<std::string>{"Lay out on the reference architecture", "Reference architecture view"}));

    ASSERT_TRUE(edit::undo_edit(state));
    EXPECT_EQ(model::model_to_json(state.model), after_create);
    ASSERT_TRUE(edit::undo_edit(state));
    EXPECT_EQ(model::model_to_json(state.model), before);

    // Nothing to place changes nothing and records no step.
    draft::DocumentState empty;
    // The options are given here as an empty object, so the per-field defaults apply; the edit
    // fails because the model has no elements.
    const std::string bare = model::model_to_json(empty.model);
    EXPECT_FALSE(edit::apply_with_history(empty, reference_op("{}")));
    EXPECT_EQ(model::model_to_json(empty.model), bare);
    EXPECT_TRUE(edit::history_labels(empty).undo.empty());
}

// An empty options object turns bands and placeholders on through the field defaults, unlike an
// operation that leaves the options out. The exact counts pin lanes, grouping and sample model
// together, so a deliberate change to any of them means new numbers here.
TEST(ReferenceArchitectureEdit, StressModelWithDefaultOptions) {
    Model model = sample::stress_model(500, 8);
    auto created = edit::apply_edit(model, reference_op("{}"));
    ASSERT_TRUE(created) << created.error().detail;
    const auto* view = model::find_view(model, *created->created);
    const auto lanes = nlohmann::json::parse(view->properties.at("lanes"));
    EXPECT_EQ(lanes.size(), 12U);
    EXPECT_EQ(view->nodes.size(), 563U);
    const std::string collapsed = view->properties.at("collapsed");
    // The ids are joined by commas, so the number of boxes is one more than the number of commas.
    EXPECT_EQ(std::count(collapsed.begin(), collapsed.end(), ',') + 1, 13);
}

} // namespace
} // namespace quav::core::planner
