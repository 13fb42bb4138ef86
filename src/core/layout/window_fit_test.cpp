/*
 * Checks the zoom formula and the folding of wide or tall drawings into the window's shape. Most
 * tests build a bare graph, place it with `layout_groups` and hand those positions to
 * `fold_to_window`, which either replaces them or leaves them as they were. Folded drawings are
 * judged by properties such as zoom, aspect, order and overlap, not by fixed coordinates, so card
 * sizes can change without new expected values. The last test goes through `layout_view` to show
 * which viewpoints fold.
 */
#include "core/layout/window_fit.hpp"

#include "core/layout/layered_placement.hpp"
#include "core/layout/layout.hpp"
#include "core/layout/layout_test_support.hpp"
#include "core/layout/node_size.hpp"
#include "core/model/lookup.hpp"
#include "core/vocabulary/canvas_sizes.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quav::core::layout {
namespace {

using model::ElementKind;
using testing::ModelBuilder;

// A table card of three fields and one of fourteen, as the flow sizes them.
constexpr Size kCard{vocabulary::kFieldWidth, vocabulary::card_height(3)};
constexpr Size kTallCard{vocabulary::kFieldWidth, vocabulary::card_height(14)};

LayoutGraph graph_of(std::vector<Size> sizes, std::vector<Edge> edges, std::vector<GroupId> groups = {}) {
    LayoutGraph graph;
    // Must come before `sizes` is moved from, because the default takes its length from it. The
    // fold reads `groups[i]` for every box, so the two vectors need equal lengths even when no box
    // has a container.
    graph.groups = groups.empty() ? std::vector<GroupId>(sizes.size(), kNoGroup) : std::move(groups);
    graph.sizes = std::move(sizes);
    graph.edges = edge_set(std::move(edges));
    return graph;
}

std::vector<Edge> chain(std::size_t n) {
    std::vector<Edge> edges;
    // Written as `i + 1 < n` because `n - 1` would wrap around for an unsigned zero; n boxes give
    // n - 1 edges.
    for (std::size_t i = 0; i + 1 < n; ++i) edges.emplace_back(i, i + 1);
    return edges;
}

// The comparisons are strict, so boxes that only touch do not overlap: one 200 wide at x = 60 and
// another starting at x = 260 are apart.
bool overlap(const Point& a, const Size& as, const Point& b, const Size& bs) {
    return a.x < b.x + bs.width && b.x < a.x + as.width && a.y < b.y + bs.height && b.y < a.y + as.height;
}

LayoutSettings left_right() {
    LayoutSettings settings;
    settings.direction = LayoutDirection::left_right;
    return settings;
}

// With 56 clear on each side the window leaves 1328 by 788. A drawing of 664 by 1576 gives 1328 /
// 664 = 2 across and 788 / 1576 = 0.5 down, and the smaller one counts. A side of zero is not
// divided by but takes the cap of 1.25. The extent runs from the least corner to the farthest
// edges: 500 - 60 = 440 by 350 - 60 = 290.
TEST(WindowFit, TheFitFollowsThePagesFit) {
    EXPECT_DOUBLE_EQ(window_fitted_zoom({1328, 394}), 1.0) << "the width holds it";
    EXPECT_DOUBLE_EQ(window_fitted_zoom({664, 1576}), 0.5) << "the height holds it";
    EXPECT_DOUBLE_EQ(window_fitted_zoom({200, 84}), 1.25) << "a small drawing is not blown up";
    EXPECT_DOUBLE_EQ(window_fitted_zoom({}), 1.25);
    const std::vector<Point> at{{60, 60}, {400, 300}};
    const std::vector<Size> sizes{{200, 84}, {100, 50}};
    EXPECT_EQ(drawing_extent(at, sizes), (Size{440, 290}));
    EXPECT_EQ(drawing_extent({}, {}), (Size{}));
}

// Drawings the layers make much wider or much taller than the window come back folded into
// columns that fit it at a clearly larger zoom, each container's boxes together and none on
// another; drawings that already fit keep the layers' placement exactly.
TEST(WindowFit, FoldsWhatTheLayersMakeTooWideOrTooTall) {
    struct Case {
        const char* name;
        LayoutGraph graph;
        LayoutSettings settings;
        bool folds;
    } cases[] = {
        {"a chain of ten keys, left to right", graph_of(std::vector(10, kCard), chain(10)), left_right(), true},
        {"a chain of ten keys, top down", graph_of(std::vector(10, kCard), chain(10)), LayoutSettings{}, true},
        {"one key and thirty loose tables in one schema",
         graph_of(std::vector(32, kCard), {{0, 1}}, std::vector<GroupId>(32, 1)), left_right(), true},
        {"one table that many point at",
         graph_of(std::vector(12, kTallCard), {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}),
         left_right(), true},
        {"two schemas of a chain each",
         graph_of(std::vector(12, kCard),
                  {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}},
                  {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}),
         left_right(), true},
        {"forty tables without keys keep their grid", graph_of(std::vector(40, kCard), {}), left_right(), false},
        {"three keys already fit", graph_of(std::vector(4, kCard), {{0, 1}, {0, 2}, {3, 1}}), left_right(), false},
        {"one table", graph_of({kCard}, {}), left_right(), false},
    };
    for (auto& c : cases) {
        // Kept unchanged beside the working copy, as the baseline for both the exact comparison
        // and the zoom gain.
        const auto layered = layout_groups(c.graph, c.settings.direction, c.settings);
        auto positions = layered;
        EXPECT_EQ(fold_to_window(positions, c.graph, c.settings.direction, c.settings), c.folds) << c.name;
        if (!c.folds) {
            EXPECT_EQ(positions, layered) << c.name;
            continue;
        }
        const double before = window_fitted_zoom(drawing_extent(layered, c.graph.sizes));
        const double after = window_fitted_zoom(drawing_extent(positions, c.graph.sizes));
        EXPECT_GT(after, 1.1 * before) << c.name;
        const Size extent = drawing_extent(positions, c.graph.sizes);
        const double aspect = extent.width / extent.height;
        // The window is 1440 / 900 = 1.6, so the aspect may lie between 0.8 and 3.2. Whole cards
        // and whole columns rarely meet the shape exactly.
        EXPECT_GT(aspect, kWindowWidth / kWindowHeight / 2) << c.name;
        EXPECT_LT(aspect, kWindowWidth / kWindowHeight * 2) << c.name;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            EXPECT_GE(positions[i].x, 60) << c.name;
            EXPECT_GE(positions[i].y, 60) << c.name;
            for (std::size_t j = i + 1; j < positions.size(); ++j) {
                EXPECT_FALSE(overlap(positions[i], c.graph.sizes[i], positions[j], c.graph.sizes[j]))
                    << c.name << ": boxes " << i << " and " << j;
            }
        }
        // A container is drawn around its boxes, so two containers' boxes must not interleave.
        std::map<GroupId, std::pair<Point, Size>> frames;
        // Runs once per box, so a container's entry is rebuilt with the same value for each of its
        // boxes. Boxes without a container are gathered under `kNoGroup` and checked like a
        // container.
        for (GroupId group : c.graph.groups) {
            std::vector<Point> at;
            std::vector<Size> sizes;
            for (std::size_t i = 0; i < positions.size(); ++i) {
                if (c.graph.groups[i] != group) continue;
                at.push_back(positions[i]);
                sizes.push_back(c.graph.sizes[i]);
            }
            frames[group] = {least_corner(at), drawing_extent(at, sizes)};
        }
        for (const auto& [group, frame] : frames) {
            for (const auto& [other, other_frame] : frames) {
                // Skips a container against itself and takes each pair once.
                if (group >= other) continue;
                EXPECT_FALSE(overlap(frame.first, frame.second, other_frame.first, other_frame.second))
                    << c.name << ": containers " << group << " and " << other;
            }
        }
    }
}

// The boxes keep the order the layers read them in: down each column, then to the next.
TEST(WindowFit, KeepsTheLayersOrderDownEachColumn) {
    const auto graph = graph_of(std::vector(10, kCard), chain(10));
    auto positions = layout_groups(graph, LayoutDirection::left_right, left_right());
    // The loop below relies on this: an unfolded chain in a single row at y = 60 would also pass
    // as one new column after another.
    ASSERT_TRUE(fold_to_window(positions, graph, LayoutDirection::left_right, left_right()));
    for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
        const bool down = positions[i + 1].x == positions[i].x && positions[i + 1].y > positions[i].y;
        const bool next_column = positions[i + 1].x > positions[i].x && positions[i + 1].y == 60;
        EXPECT_TRUE(down || next_column) << i;
    }
}

// Only a data-model view is folded: the other viewpoints keep the layers they are drawn for.
TEST(WindowFit, OnlyADataModelViewIsFolded) {
    ModelBuilder tables;
    tables.element("s", ElementKind::schema);
    std::vector<std::string> ids{"s"};
    for (int i = 0; i < 10; ++i) {
        ids.push_back(fmt::format("t{}", i));
        tables.element(ids.back(), ElementKind::table, "s", 3);
        // `ids` starts with the schema, so the entry before the last is the previous table only
        // from the second table on.
        if (i > 0) tables.line(ids[ids.size() - 2], ids.back(), model::RelKind::references);
    }
    // Each call adds its view to a fresh copy of the builder, so the three models differ only in
    // the viewpoint.
    const auto width_of = [&](model::Viewpoint viewpoint) {
        const model::Model model = ModelBuilder(tables).view(ids, {}, viewpoint).build();
        const auto placed = layout_view(model, "v");
        EXPECT_TRUE(placed);
        std::vector<Point> at;
        std::vector<Size> sizes;
        for (const auto& node : *placed) {
            at.push_back({node.x, node.y});
            // Placements are measured with the size of each element's card, so the width reaches
            // the far edge of the last table. The schema has no placement and does not count.
            sizes.push_back(node_size(*model.views[0], *model::find_element(model, node.element)));
        }
        return drawing_extent(at, sizes).width;
    };
    // The limits lie a full window width apart, 1440 against 2880, so a folded and an unfolded
    // drawing cannot be confused.
    EXPECT_LT(width_of(model::Viewpoint::data_model), kWindowWidth);
    EXPECT_GT(width_of(model::Viewpoint::data_flow), 2 * kWindowWidth);
    EXPECT_GT(width_of(model::Viewpoint::logical_model), 2 * kWindowWidth);
}

} // namespace
} // namespace quav::core::layout
