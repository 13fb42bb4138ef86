/*
 * Runs whole layouts on models put together by ModelBuilder and compares the placements as
 * "id@x,y" texts. lay_out_view writes its result into the model, auto_layout_view hands placements
 * back, and fold_view takes steps out of a view and appends the lines that join their neighbours.
 * Beyond positions, the tests pin down what a layout must leave alone: unrelated properties, lines
 * with an end off the view, hidden boxes, and the whole model when the view is not found.
 */
#include "core/layout/layout.hpp"

#include "core/layout/layout_test_support.hpp"
#include "core/layout/view_folding.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::layout {
namespace {

using model::ElementKind;
using model::RelKind;
using testing::ModelBuilder;
using testing::placements;

// The model must hold at least one view, since front of an empty list is undefined. The tests here
// build a single view, so the first is the one laid out.
const model::View& view_of(const model::Model& model) { return *model.views.front(); }

TEST(LayOutView, SnapsToTheGridRoundingHalvesAwayFromZero) {
    // Left to right with a rank gap of 51 puts b at x 311.
    base::json::TextMap properties{{"layout.direction", "lr"}, {"layout.rank_gap", "51"}};
    // Only the rounding differs between the cases. On a grid of 8, 60 is 7.5 steps and goes up to
    // 64, and 311 is 38.875 steps and becomes 312; on a grid of 20, 311 is 15.55 steps and becomes
    // 320. A grid of 0 or infinity is expected to give the unsnapped positions instead of dividing
    // by it.
    struct Case {
        std::optional<double> grid;
        std::vector<std::string> expected;
    } cases[] = {
        {20, {"a@60,60", "b@320,60"}},
        {8, {"a@64,64", "b@312,64"}},
        {1, {"a@60,60", "b@311,60"}},
        {0, {"a@60,60", "b@311,60"}},
        {std::numeric_limits<double>::infinity(), {"a@60,60", "b@311,60"}},
    };
    for (const auto& c : cases) {
        model::Model model =
            ModelBuilder().element("a").element("b").line("a", "b").view({"a", "b"}, properties).build();
        // No settings are passed, so the rank gap of 51 has to come from the view's properties.
        ASSERT_TRUE(lay_out_view(model, "v", {.grid = c.grid, .settings = std::nullopt}));
        EXPECT_EQ(placements(view_of(model).nodes), c.expected) << c.grid.value_or(-1);
    }
}

TEST(LayOutView, ClearsWhatTheOldPlacementLeftBehind) {
    // The colour has nothing to do with routing and must survive when the style keys are cleared.
    const base::json::TextMap routed{{"style.routed", "1"},    {"style.from", "right"}, {"style.to", "left"},
                                     {"style.from_at", "0.5"}, {"style.to_at", "0.5"},  {"colour", "red"}};
    // Same keys, but with the mark at "0": this line must keep everything, which shows that the
    // mark decides and not the presence of the side keys.
    base::json::TextMap not_routed = routed;
    not_routed["style.routed"] = "0";
    model::Model model =
        ModelBuilder()
            .element("db", ElementKind::database)
            .element("t", ElementKind::table, "db")
            .element("a")
            .element("off")
            .line("t", "a", RelKind::uses, routed)
            .line("t", "a", RelKind::uses, not_routed)
            .line("a", "off", RelKind::uses, routed)
            .view({"db", "t", "a"},
                  {{"points.r1", "1,2"}, {"points.r2", "3,4"}, {"pointsx", "k"}, {"layout.mode", "compact"}})
            .build();
    // Every box gets a size up front, so that the checks below can tell a cleared size from one
    // that was never set.
    model::edit(model.views.front(), [](model::View& view) {
        for (auto& node : view.nodes) {
            node.w = 400;
            node.h = 300;
        }
    });
    ASSERT_TRUE(lay_out_view(model, "v"));
    EXPECT_EQ(model.relationships[0]->properties, (base::json::TextMap{{"colour", "red"}}));
    EXPECT_EQ(model.relationships[1]->properties, not_routed);
    EXPECT_EQ(model.relationships[2]->properties, routed) << "one end off the view";
    // Both keys beginning with "points." go, while "pointsx" stays: the dot is part of the prefix.
    // The layout setting survives as well, since the next layout reads it again.
    EXPECT_EQ(view_of(model).properties, (base::json::TextMap{{"layout.mode", "compact"}, {"pointsx", "k"}}));
    const auto& nodes = view_of(model).nodes;
    EXPECT_EQ(nodes[0].w, std::nullopt) << "the database is drawn around its table";
    EXPECT_EQ(nodes[0].h, std::nullopt);
    EXPECT_EQ(nodes[1].w, 400);
    EXPECT_EQ(nodes[2].h, 300);

    // The same kind of element, but without a shown table inside: what is cleared depends on what
    // the view holds, not on the kind alone.
    model::Model alone = ModelBuilder().element("db", ElementKind::database).view({"db"}).build();
    model::edit(alone.views.front(), [](model::View& view) { view.nodes[0].w = 400; });
    ASSERT_TRUE(lay_out_view(alone, "v"));
    EXPECT_EQ(view_of(alone).nodes[0].w, 400) << "a database shown alone keeps its size";
}

// A merge lays out the views it adds while the model holds every line of a large import: the
// lines are asked for the routed mark and searched for those between boxes a share on each core.
// The view's own lines, routed or not, lie at the ends of the shares and between them among
// 90,000 lines of elements off the view; the boxes land where the view's lines alone put them,
// and exactly the routed lines between boxes lose their routing.
TEST(LayOutView, AModelOfManyLinesLaysOutAsItsViewsLinesAlone) {
    constexpr std::size_t kOthers = 90'000;
    const std::vector<std::string> shown = {"a", "b", "c", "d", "e"};
    const base::json::TextMap routed{{"style.routed", "1"}, {"style.from", "right"}, {"colour", "red"}};
    // Where each of the view's lines stands among the others, and whether it is routed.
    struct Placed {
        // The line is added just before the other line of this index; kOthers puts it after the
        // last one.
        std::size_t after;
        std::string source;
        std::string target;
        bool routed;
    };
    const std::vector<Placed> placed = {
        {0, "a", "b", true}, {29'999, "b", "c", false}, {45'000, "b", "d", true}, {60'001, "c", "e", false},
        {kOthers, "d", "e", true}};
    // Both models get the view's lines in the same order, and only the second gets the others, so
    // any difference in placement comes from the extra lines.
    ModelBuilder few;
    ModelBuilder many;
    for (const auto& id : shown) {
        few.element(id);
        many.element(id);
    }
    for (std::size_t k = 0; k < 100; ++k) many.element(fmt::format("o{}", k));
    // Positions in the large model's relationships. They hold because `lines` goes up once for
    // each line added to that model, whichever branch adds it.
    std::vector<std::size_t> routed_off;
    std::size_t lines = 0;
    // Runs one step past the last other line, so that a placed line with `after` equal to kOthers
    // still gets in before the break.
    for (std::size_t k = 0; k <= kOthers; ++k) {
        for (const Placed& line : placed) {
            if (line.after != k) continue;
            const base::json::TextMap properties = line.routed ? routed : base::json::TextMap{};
            few.line(line.source, line.target, RelKind::uses, properties);
            many.line(line.source, line.target, RelKind::uses, properties);
            ++lines;
        }
        if (k == kOthers) break;
        // Lines off the view, one in a thousand routed and one end on it.
        if (k % 1000 == 7) {
            // Reached for k = 7, 1007 and so on up to 89,007, which makes 90 lines. The position
            // is noted before the count goes up, so it is the index of the line added next.
            routed_off.push_back(lines);
            many.line("a", fmt::format("o{}", k % 100), RelKind::uses, routed);
        } else {
            // The two ends never coincide: that would need 6k + 1 to be a multiple of 100, and it
            // is odd.
            many.line(fmt::format("o{}", k % 100), fmt::format("o{}", (k * 7 + 1) % 100));
        }
        ++lines;
    }
    model::Model small = few.view(shown).build();
    model::Model large = many.view(shown).build();
    ASSERT_TRUE(lay_out_view(small, "v"));
    ASSERT_TRUE(lay_out_view(large, "v"));
    EXPECT_EQ(placements(view_of(large).nodes), placements(view_of(small).nodes));
    std::size_t lost = 0;
    std::size_t kept = 0;
    for (const auto& line : large.relationships) {
        // A line of the view that lost its routing is left with the colour alone, and an untouched
        // routed line still has all three keys. Lines built without properties match neither and
        // are not counted.
        if (line->properties == base::json::TextMap{{"colour", "red"}}) ++lost;
        else if (line->properties == routed) ++kept;
    }
    // Three of the five placed lines are routed: a to b, b to d and d to e.
    EXPECT_EQ(lost, 3u);
    EXPECT_EQ(kept, routed_off.size());
    // The totals alone do not say which lines kept their routing, so each noted position is
    // checked too.
    for (const std::size_t at : routed_off) EXPECT_EQ(large.relationships[at]->properties, routed) << at;
}

TEST(LayOutView, LinesUpSequenceViewsByX) {
    model::Model model = ModelBuilder()
                             .element("a")
                             .element("b")
                             .element("c")
                             .element("d")
                             .view({"a", "b", "c", "d"}, {}, model::Viewpoint::sequence)
                             .build();
    // Sorted by x the boxes stand b and d at 10, c at 200, a at 500, which is the expected order,
    // with b ahead of d on the tie. They end up 230 apart starting from 0, the y of 99 given to d
    // is reset, and its width of 120 does not change the step.
    model::edit(model.views.front(), [](model::View& view) {
        view.nodes[0].x = 500;
        view.nodes[1].x = 10;
        view.nodes[2].x = 200;
        view.nodes[3].x = 10;
        view.nodes[3].y = 99;
        view.nodes[3].w = 120;
    });
    ASSERT_TRUE(lay_out_view(model, "v"));
    EXPECT_EQ(placements(view_of(model).nodes), (std::vector<std::string>{"a@690,0", "b@0,0", "c@460,0", "d@230,0"}));
    EXPECT_EQ(view_of(model).nodes[3].w, 120);
}

TEST(LayOutView, AMissingViewChangesNothing) {
    model::Model model = ModelBuilder().element("a").view({"a"}).build();
    // Taking the whole model as text catches a change anywhere in it, not only in the positions.
    const std::string before = model::model_to_json(model);
    auto result = lay_out_view(model, "nope");
    ASSERT_FALSE(result);
    EXPECT_EQ(model::fmt_core_error(result.error()), "view 'nope' not found");
    EXPECT_EQ(model::model_to_json(model), before);
}

TEST(LayOutView, CollapsedContainersStandInForTheirMembers) {
    // Builds the same model for any text in the collapsed property, so the two halves of the test
    // differ in that text alone.
    auto build = [](std::string collapsed) {
        return ModelBuilder()
            .element("s", ElementKind::schema)
            .element("t1", ElementKind::table, "s")
            .element("t2", ElementKind::table, "s")
            .element("r", ElementKind::report)
            .line("t1", "r")
            .line("t1", "t2")
            .view({"s", "t1", "t2", "r"}, {{"collapsed", std::move(collapsed)}})
            .build();
    };
    model::Model model = build("s");
    auto placed = auto_layout_view(model, "v");
    // Two placements for four nodes: the tables get none while s is collapsed. The line from t1 to
    // t2 has both ends inside s and leaves no trace in the result.
    ASSERT_TRUE(placed);
    // The line t1 -> r is laid out as s -> r: two layers.
    EXPECT_EQ(placements(*placed), (std::vector<std::string>{"s@60,60", "r@60,254"}));
    ASSERT_TRUE(lay_out_view(model, "v"));
    EXPECT_EQ(view_of(model).nodes[1].x, 0) << "hidden tables keep their places";
    // The first and the last find landing on the same spot means that the key does not occur
    // twice, so the layout has not written a second one.
    EXPECT_EQ(model::model_to_json(model).find("\"collapsed\""), model::model_to_json(model).rfind("\"collapsed\""));

    auto spaced = auto_layout_view(build("x, s"), "v");
    // A blank after the comma counts as part of the id here, unlike in the lineage.outputs list of
    // the folding cases, where " O1 " still names O1. Collapsing s would have given two
    // placements, as above.
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->size(), 3u) << "' s' is not the id s, so nothing collapses";
}

// Data runs from A through P and Q to B, although the middle line is stored as Q reads P. A reads
// line points from the reader to what it reads, against the flow, so the join of A to B is found
// only by following the data and not the stored ends.
model::Model pipeline_model(std::string fold_kinds) {
    return ModelBuilder()
        .element("A", ElementKind::table)
        .element("P", ElementKind::pipeline)
        .element("Q", ElementKind::pipeline)
        .element("B", ElementKind::table)
        .line("A", "P", RelKind::data_flow)
        .line("Q", "P", RelKind::reads)
        .line("Q", "B", RelKind::writes)
        .view({"A", "P", "Q", "B"}, {{"fold.kinds", std::move(fold_kinds)}})
        .build();
}

TEST(ViewFolding, JoinsLinesThroughFoldedSteps) {
    // `pairs` lists the joined ends in the order they are returned, and `nodes_left` the elements
    // still in the view, in view order.
    struct Case {
        const char* name;
        model::Model model;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::vector<std::string> nodes_left;
    } cases[] = {
        {"a chain through two pipelines joins its ends", pipeline_model("pipeline"), {{"A", "B"}}, {"A", "B"}},
        {"kind words are compared exactly", pipeline_model("Pipeline"), {}, {"A", "P", "Q", "B"}},
        {"blank fold kinds fold nothing", pipeline_model(" , "), {}, {"A", "P", "Q", "B"}},
        {"a pipeline with data only flowing in stays",
         ModelBuilder()
             .element("A", ElementKind::table)
             .element("P", ElementKind::pipeline)
             .line("A", "P", RelKind::data_flow)
             .view({"A", "P"}, {{"fold.kinds", "pipeline"}})
             .build(),
         {},
         {"A", "P"}},
        {"a feedback loop folds the step and joins nothing",
         ModelBuilder()
             .element("A", ElementKind::table)
             .element("P", ElementKind::pipeline)
             .line("A", "P", RelKind::data_flow)
             .line("P", "A", RelKind::data_flow)
             .view({"A", "P"}, {{"fold.kinds", "pipeline"}})
             .build(),
         {},
         {"A"}},
        {"pass-through lists limit where an input goes",
         ModelBuilder()
             .element("I1", ElementKind::table)
             .element("P", ElementKind::pipeline)
             .element("O1", ElementKind::table)
             .element("O2", ElementKind::table)
             .line("I1", "P", RelKind::data_flow, {{"lineage.outputs", " O1 "}})
             .line("P", "O1", RelKind::writes)
             .line("P", "O2", RelKind::writes)
             .view({"I1", "P", "O1", "O2"}, {{"fold.kinds", "pipeline"}})
             .build(),
         {{"I1", "O1"}},
         {"I1", "O1", "O2"}},
        {"passthrough folds copies only when listed",
         [] {
             // Built in a lambda because the property is set by an edit after the build.
             auto model = ModelBuilder()
                              .element("A", ElementKind::table)
                              .element("C", ElementKind::table)
                              .element("B", ElementKind::table)
                              .line("A", "C", RelKind::data_flow)
                              .line("C", "B", RelKind::data_flow)
                              .view({"A", "C", "B"}, {{"fold.kinds", "passthrough"}})
                              .build();
             // Index 1 is C, the second element added. Being a table, it can be folded only
             // through this mark together with the word "passthrough" in fold.kinds.
             model::edit(model.elements[1], [](model::Element& e) { e.properties["assess.passthrough"] = ""; });
             return model;
         }(),
         {{"A", "B"}},
         {"A", "B"}},
    };
    for (auto& c : cases) {
        // Folding changes the model it is given. Working on a copy keeps c.model as it was, and
        // its line count is needed below.
        model::Model working = c.model;
        auto pairs = fold_view(working, "v");
        ASSERT_TRUE(pairs) << c.name;
        EXPECT_EQ(*pairs, c.pairs) << c.name;
        std::vector<std::string> left;
        for (const auto& node : view_of(working).nodes) left.push_back(node.element);
        EXPECT_EQ(left, c.nodes_left) << c.name;
        // The lines that were there stay, and one line for each pair is appended behind them. This
        // has to stop the test on failure, because the loop below indexes by that count.
        ASSERT_EQ(working.relationships.size(), c.model.relationships.size() + c.pairs.size()) << c.name;
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            const auto& joined = *working.relationships[c.model.relationships.size() + i];
            // For the pair A and B the id is "via:A>B", so it can be worked out from the two ends
            // alone.
            EXPECT_EQ(joined.id, "via:" + c.pairs[i].first + ">" + c.pairs[i].second);
            EXPECT_EQ(joined.kind, RelKind::data_flow);
        }
    }
    model::Model none;
    EXPECT_EQ(model::fmt_core_error(fold_view(none, "v").error()), "view 'v' not found");
}

TEST(ViewFolding, AFoldedViewIsLaidOutWithoutItsFoldedSteps) {
    model::Model model = pipeline_model("pipeline");
    // Unlike fold_view, auto_layout_view must leave the caller's model as it was; this text is
    // compared after the call.
    const std::string before = model::model_to_json(model);
    auto placed = auto_layout_view(model, "v");
    ASSERT_TRUE(placed);
    EXPECT_EQ(placements(*placed), (std::vector<std::string>{"A@60,60", "B@60,254"})) << "A joined straight to B";
    EXPECT_EQ(model::model_to_json(model), before) << "the model itself is not folded";

    model::Model blank = pipeline_model("   ");
    model::Model without = pipeline_model("");
    // Clearing removes the key itself, which an empty argument to pipeline_model would leave in
    // place. The blank list is thus compared with a view that has no fold property at all.
    model::edit(without.views.front(), [](model::View& view) { view.properties.clear(); });
    EXPECT_EQ(*auto_layout_view(blank, "v"), *auto_layout_view(without, "v"));
}

} // namespace
} // namespace quav::core::layout
