/*
 * Checks the layout on small models built in place, mostly by comparing whole drawings with exact
 * coordinates. The numbers follow from a margin of 60, plain boxes of 200 by 84, 110 between
 * layers and 50 between neighbours in a layer. Tests of the full path call `layout_view` and read
 * the result as `id@x,y` texts in node order; those about boxes, edges and containers stop at
 * `prepare_layout`. The margin shift and the frame separation are called directly on positions,
 * which they change in place.
 */
#include "core/layout/view_layout.hpp"

#include "core/layout/layout.hpp"
#include "core/layout/layout_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::layout {
namespace {

using model::ElementKind;
using testing::ModelBuilder;
using testing::placements;

TEST(ViewLayout, AMissingViewIsNotFound) {
    auto result = layout_view(ModelBuilder().build(), "nope");
    ASSERT_FALSE(result);
    EXPECT_EQ(model::fmt_core_error(result.error()), "view 'nope' not found");
}

// Top down, `b` lands at 60 + 84 + 110 = 254, while tables without lines share a layer 200 + 50 =
// 250 apart. `s` gets no placement because its tables are on the view. `ghost` is listed first, as
// in the view, yet drawn below `a`, because the line from `a` puts it a layer lower.
TEST(ViewLayout, PlacesEachInnermostBoxOnce) {
    struct Case {
        const char* name;
        model::Model model;
        std::vector<std::string> expected;
    } cases[] = {
        {"empty view", ModelBuilder().view({}).build(), {}},
        {"an element listed twice is placed once",
         ModelBuilder().element("a").element("b").line("a", "b").view({"a", "b", "a"}).build(),
         {"a@60,60", "b@60,254"}},
        {"a schema is drawn around its tables, which share its band",
         ModelBuilder()
             .element("s", ElementKind::schema)
             .element("t1", ElementKind::table, "s")
             .element("t2", ElementKind::table, "s")
             .element("t3", ElementKind::table, "s")
             .view({"s", "t1", "t2", "t3"})
             .build(),
         {"t1@60,60", "t2@310,60", "t3@560,60"}},
        {"a node whose element is gone is still placed, at the plain size",
         ModelBuilder().element("a").line("a", "ghost").view({"ghost", "a"}).build(),
         {"ghost@60,254", "a@60,60"}},
    };
    for (auto& c : cases) {
        auto placed = layout_view(c.model, "v");
        ASSERT_TRUE(placed) << c.name;
        EXPECT_EQ(placements(*placed), c.expected) << c.name;
    }
}

// Edges use positions in `ids`: t is 0, u is 1, r is 2. The two equal lines from t to r become one
// edge {0, 2}, and the line back stays as {2, 0}, since direction counts. The line from r to
// itself and the lines to `s` and `off`, which are not on the view, leave no edge.
TEST(ViewLayout, GathersEdgesAndGroupKeys) {
    model::Model model = ModelBuilder()
                             .element("db", ElementKind::database)
                             .element("s", ElementKind::schema, "db")
                             .element("t", ElementKind::table, "s")
                             .element("u", ElementKind::table, "s")
                             .element("r")
                             .element("off")
                             .line("t", "r")
                             .line("t", "r")
                             .line("r", "t")
                             .line("r", "r")
                             .line("t", "s")
                             .line("t", "off")
                             .view({"db", "t", "u", "r"})
                             .build();
    const model::View& view = *model.views.front();
    // The ids are string views that own no text, so the model stays in a named variable that
    // outlives `prepared`.
    PreparedLayout prepared = prepare_layout(scene_of(model, view));
    EXPECT_EQ(prepared.ids, (std::vector<std::string_view>{"t", "u", "r"}));
    EXPECT_EQ(prepared.graph.edges, (std::vector<Edge>{{0, 2}, {2, 0}}));
    // The schema is not on the view, so the database is the tables' container.
    EXPECT_EQ(prepared.graph.groups, (std::vector<GroupId>{1, 1, kNoGroup}));
}

// Which placed elements are boxes and which container holds each, through the odd nestings a
// walk up the parents must end in: cycles, an element nested in itself, an id two elements
// share (the first counts) and parents that name no element.
TEST(ViewLayout, GroupsBoxesUnderTheirNearestPlacedAncestor) {
    struct Nested {
        std::string id;
        std::optional<std::string> parent;
    };
    // `elements` are in model order, which decides between two of the same id; `placed` is the
    // view's node order, which `boxes` follows. `groups` runs parallel to `boxes`: containers
    // count from 1, and `kNoGroup` marks a box without a placed ancestor.
    struct Case {
        const char* name;
        std::vector<Nested> elements;
        std::vector<std::string> placed;
        std::vector<std::string_view> boxes;
        std::vector<GroupId> groups;
    };
    // In the cycle on the view, a and b each hold something placed, so neither is a box, and x
    // belongs to a, its direct parent. For the shared id, the first `e` names s, which makes s the
    // container and leaves t a box; were the second one read, t would be the container and s the
    // box.
    const Case cases[] = {
        {"a chain on the view keeps only its innermost box",
         {{"a", {}}, {"b", "a"}, {"c", "b"}},
         {"a", "b", "c"},
         {"c"},
         {1}},
        {"an ancestor off the view is passed over", {{"a", {}}, {"b", "a"}, {"c", "b"}}, {"a", "c"}, {"c"}, {1}},
        {"a cycle on the view holds the box below it",
         {{"a", "b"}, {"b", "a"}, {"x", "a"}},
         {"a", "b", "x"},
         {"x"},
         {1}},
        {"a cycle off the view ends the walk",
         {{"a", "b"}, {"b", "c"}, {"c", "a"}, {"x", "a"}},
         {"x"},
         {"x"},
         {kNoGroup}},
        {"an element nested in itself is a box of its own", {{"a", "a"}}, {"a"}, {"a"}, {kNoGroup}},
        {"the first element of a shared id gives its parent",
         {{"e", "s"}, {"e", "t"}, {"s", {}}, {"t", {}}},
         {"s", "t", "e"},
         {"t", "e"},
         {kNoGroup, 1}},
        {"a placed parent that names no element contains", {{"e", "ghost"}}, {"ghost", "e", "e"}, {"e"}, {1}},
        {"a parent that names no element and is off the view ends the walk",
         {{"e", "ghost"}, {"f", "e"}},
         {"f"},
         {"f"},
         {kNoGroup}},
    };
    // Each case again among many elements the view leaves out, where the layout indexes only the
    // placed elements and the parents rather than every element: the answers are the same.
    for (const auto& c : cases) {
        // For the first case the second pass adds 2 x (3 + 3) = 12 elements.
        for (const std::size_t left_out : {std::size_t{0}, 2 * (c.elements.size() + c.placed.size())}) {
            ModelBuilder builder;
            for (const auto& element : c.elements)
                builder.element(element.id, ElementKind::application, element.parent);
            for (std::size_t i = 0; i < left_out; ++i) builder.element("off-" + std::to_string(i));
            const model::Model model = builder.view(c.placed).build();
            const PreparedLayout prepared = prepare_layout(scene_of(model, *model.views.front()));
            EXPECT_EQ(prepared.ids, c.boxes) << c.name << ", " << left_out << " elements off the view";
            EXPECT_EQ(prepared.graph.groups, c.groups) << c.name << ", " << left_out << " elements off the view";
        }
    }
}

TEST(ViewLayout, WrapsLongFlowsIntoBands) {
    ModelBuilder chain;
    std::vector<std::string> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back("n" + std::to_string(i));
        chain.element(ids.back());
        // Links each box to the one before it, so that every box gets a layer of its own.
        if (i > 0) chain.line(ids[i - 1], ids[i]);
    }
    model::Model wrapped = chain.view(ids, {{"layout.direction", "lr-wrap"}}).build();
    auto placed = layout_view(wrapped, "v");
    ASSERT_TRUE(placed);
    // Eight layers 310 apart make a strip 2370 by 84; four bands of two layers come closest to
    // 1.6 : 1, each band 2 x 70 + 84 below the one before.
    EXPECT_EQ(placements(*placed), (std::vector<std::string>{"n0@60,60", "n1@370,60", "n2@60,284", "n3@370,284",
                                                             "n4@60,508", "n5@370,508", "n6@60,732", "n7@370,732"}));

    model::Model short_chain = ModelBuilder()
                                   .element("a")
                                   .element("b")
                                   .element("c")
                                   .line("a", "b")
                                   .line("b", "c")
                                   .view({"a", "b", "c"}, {{"layout.direction", "lr-wrap"}})
                                   .build();
    EXPECT_EQ(placements(*layout_view(short_chain, "v")), (std::vector<std::string>{"a@60,60", "b@370,60", "c@680,60"}))
        << "three boxes never wrap";
}

// The least x is -40 and the least y is 10, so all points move by 100 and by 50: each axis has its
// own shift, and the spacing between points stays.
TEST(ViewLayout, ShiftsIntoTheMarginButNeverBack) {
    std::vector<Point> low{{-40, 10}, {0, 100}};
    shift_into_margin(low);
    EXPECT_EQ(low, (std::vector<Point>{{60, 60}, {100, 150}}));
    std::vector<Point> far{{200, 300}};
    shift_into_margin(far);
    EXPECT_EQ(far, (std::vector<Point>{{200, 300}}));
}

TEST(ViewLayout, SettingsGivenByTheCallerReplaceTheViewsOwn) {
    model::Model model =
        ModelBuilder().element("a").element("b").line("a", "b").view({"a", "b"}, {{"layout.direction", "tb"}}).build();
    LayoutSettings settings;
    settings.direction = LayoutDirection::left_right;
    EXPECT_EQ(placements(*layout_view(model, "v", settings)), (std::vector<std::string>{"a@60,60", "b@370,60"}));
    EXPECT_EQ(placements(*layout_view(model, "v")), (std::vector<std::string>{"a@60,60", "b@60,254"}));
}

} // namespace
} // namespace quav::core::layout

namespace quav::core::layout {
namespace {

// Frames pushed apart level by level: each frame is measured once its inside is settled, and
// moved whole with everything in it. A circle of frames is cut where the walk closes it: the
// frame whose parent it already passed (2) lies at the top, holding 1, which holds 0.
TEST(SeparateFrames, MovesWholeFramesApartInsideOut) {
    // `box_frame` has one entry per box and `frame_parent` one per frame; both hold frame indexes,
    // and an empty entry means that no frame lies around it.
    struct Case {
        const char* name;
        std::vector<Point> positions;
        std::vector<std::optional<std::size_t>> box_frame;
        std::vector<std::optional<std::size_t>> frame_parent;
        std::vector<Point> expected;
    };
    const std::optional<std::size_t> top;
    // Frames reach 22 beyond their members on the right and below. In the chain, box 2 goes down
    // to 84 + 22 + 50 = 156, below the innermost frame. Box 1 goes right to 200 + 22 + 22 + 50 =
    // 294, past two nested frames, a shorter way than the 312 it would need downwards. Box 0 goes
    // down to 156 + 84 + 22 + 22 + 50 = 334.
    const Case cases[] = {
        {"two sibling frames drawn over each other",
         {{0, 0}, {250, 0}, {100, 0}, {350, 0}},
         {0, 0, 1, 1},
         {top, top},
         {{0, 0}, {250, 0}, {100, 190}, {350, 190}}},
        {"a chain of frames, a box at every level, all at one place",
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
         {0, 1, 2, 3},
         {top, 0, 1, 2},
         {{0, 334}, {294, 0}, {0, 156}, {0, 0}}},
        {"a loose box under a frame", {{0, 0}, {30, 30}}, {0, top}, {top}, {{0, 0}, {30, 156}}},
        {"frames whose parents run in a circle",
         {{0, 0}, {10, 10}, {20, 20}},
         {0, 1, 2},
         {1, 2, 0},
         {{0, 0}, {10, 156}, {294, 20}}},
        {"an empty frame inside a frame beside a box", {{0, 0}, {5, 5}}, {0, 1}, {top, 0, 0}, {{0, 161}, {5, 5}}},
    };
    for (const auto& c : cases) {
        std::vector<Point> positions = c.positions;
        const std::vector<Size> sizes(positions.size(), Size{200, 84});
        separate_frames(positions, sizes, FrameTree{c.box_frame, c.frame_parent}, 50);
        EXPECT_EQ(positions, c.expected) << c.name;
    }
}

} // namespace
} // namespace quav::core::layout
