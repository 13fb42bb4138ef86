/*
 * Checks the placement core through `layout_groups` alone. The helpers build graphs of equal boxes
 * and two settings, the default one and a compact one with tighter gaps. Small graphs are compared
 * corner by corner, while larger ones are checked for properties such as boxes per row or
 * neighbouring members.
 */
#include "core/layout/layered_placement.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quav::core::layout {
namespace {

constexpr Size kBox{200, 84};

// An empty `groups` means that no box has a container; otherwise it needs one entry per box, in
// index order.
LayoutGraph graph_of(std::size_t n, std::vector<Edge> edges, std::vector<GroupId> groups = {}, Size size = kBox) {
    LayoutGraph graph;
    graph.sizes.assign(n, size);
    graph.edges = edge_set(std::move(edges));
    graph.groups = groups.empty() ? std::vector<GroupId>(n, kNoGroup) : std::move(groups);
    return graph;
}

LayoutSettings standard(LayoutDirection direction = LayoutDirection::top_down) {
    LayoutSettings settings;
    settings.direction = direction;
    return settings;
}

// The gaps are given by position: rank 60, node 18, group 34. The expected values follow from
// them: a second box of size 50 in a row stands at 60 + 50 + 18 = 128, and a new container starts
// at 60 + 50 + 34 = 144.
LayoutSettings compact() {
    LayoutSettings settings{60, 18, 34, true};
    return settings;
}

struct Case {
    const char* name;
    LayoutGraph graph;
    LayoutSettings settings;
    std::vector<Point> expected;
};

// The numbers come from the margin of 60, boxes of 200 by 84 and the default gaps. Top-down, the
// second layer starts at 60 + 84 + 110 = 254; left-right, at 60 + 200 + 110 = 370. In the band
// case the cells are 250 wide and the group gap is 70, so container 1 starts at 60 + 250 + 70 =
// 380 and container 2 at 380 + 500 + 70 = 950.
TEST(LayeredPlacement, PlacesSmallGraphsExactly) {
    const Case cases[] = {
        {"empty", graph_of(0, {}), standard(), {}},
        {"one line top-down", graph_of(2, {{0, 1}}), standard(), {{60, 60}, {60, 254}}},
        {"one line left-right", graph_of(2, {{0, 1}}), standard(LayoutDirection::left_right), {{60, 60}, {370, 60}}},
        {"a two-cycle still makes two layers", graph_of(2, {{0, 1}, {1, 0}}), standard(), {{60, 60}, {60, 254}}},
        {"no lines: a grid of at least three columns",
         graph_of(5, {}),
         standard(),
         {{60, 60}, {310, 60}, {560, 60}, {60, 194}, {310, 194}}},
        {"no lines: each container starts a new run, ungrouped first",
         graph_of(3, {}, {1, 1, kNoGroup}),
         standard(),
         {{60, 264}, {310, 264}, {60, 60}}},
        {"containers get bands ordered by mean position",
         graph_of(4, {{0, 1}, {0, 2}, {0, 3}}, {kNoGroup, 1, 1, 2}),
         standard(),
         {{60, 60}, {380, 254}, {630, 254}, {950, 254}}},
        {"loose members of a layered container sit in its band beyond the layers",
         graph_of(3, {{0, 1}}, {1, kNoGroup, 1}),
         standard(),
         {{380, 60}, {60, 254}, {380, 448}}},
        {"compact packing starts a row at a change of container",
         graph_of(2, {}, {1, 2}, {50, 50}),
         compact(),
         {{60, 60}, {60, 144}}},
        {"compact packing fills a row within one container",
         graph_of(2, {}, {1, 1}, {50, 50}),
         compact(),
         {{60, 60}, {128, 60}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layout_groups(c.graph, c.settings.direction, c.settings), c.expected) << c.name;
    }
}

TEST(LayeredPlacement, CompactSplitsWideLayers) {
    // One source feeding 39 boxes: 40 boxes in all, so a layer holds at most ceil(1.5 * sqrt(40)) = 10.
    std::vector<Edge> edges;
    for (std::size_t i = 1; i < 40; ++i) edges.emplace_back(0, i);
    auto positions = layout_groups(graph_of(40, edges), LayoutDirection::top_down, compact());
    // Boxes of one split layer get the identical offset, so exact doubles work as keys, and the
    // map lists the rows from top to bottom. Box 0 is left out because it fills the source layer
    // alone.
    std::map<double, int> per_row;
    for (std::size_t i = 1; i < 40; ++i) ++per_row[positions[i].y];
    std::vector<int> counts;
    for (auto [y, count] : per_row) counts.push_back(count);
    EXPECT_EQ(counts, (std::vector<int>{10, 10, 10, 9}));
}

TEST(LayeredPlacement, KeepsContainerMembersTogetherAndOrdersByNeighbours) {
    // Two sources; their consumers cross over. The sweeps must uncross them, and the members of
    // container 1 must stay side by side whatever the barycentres say.
    auto graph = graph_of(6, {{0, 3}, {1, 2}, {0, 4}, {1, 5}}, {kNoGroup, kNoGroup, 1, kNoGroup, 1, kNoGroup});
    auto positions = layout_groups(graph, LayoutDirection::top_down, standard());
    std::vector<std::size_t> bottom{2, 3, 4, 5};
    // Sorting by x recovers the order along the lower layer. The sweeps leave it as 3, 4, 2, 5;
    // the bands then put the ungrouped boxes first (mean position 1 against 1.5), giving 3, 5, 4,
    // 2 with boxes 2 and 4 still adjacent.
    std::sort(bottom.begin(), bottom.end(), [&](auto a, auto b) { return positions[a].x < positions[b].x; });
    auto at = [&](std::size_t node) { return std::find(bottom.begin(), bottom.end(), node) - bottom.begin(); };
    EXPECT_EQ(std::abs(at(2) - at(4)), 1) << "members of one container are adjacent";
    EXPECT_EQ(layout_groups(graph, LayoutDirection::top_down, standard()), positions) << "same input, same output";
}

TEST(LayeredPlacement, PackingPutsTallerBoxesFirstWithinAContainer) {
    LayoutGraph graph = graph_of(3, {}, {1, 1, 1});
    // Only the heights differ, so the order in the rows depends on them alone. The second row
    // starts at 60 + 120 + 18 = 198, below the tallest box of the first.
    graph.sizes = {{50, 40}, {50, 120}, {50, 80}};
    auto positions = layout_groups(graph, LayoutDirection::top_down, compact());
    // Tallest first: 120 and 80 fill the first row (limit 1.3 x sqrt(19992) + 60), 40 starts the next.
    EXPECT_EQ(positions, (std::vector<Point>{{60, 198}, {60, 60}, {128, 60}}));
}

} // namespace
} // namespace quav::core::layout
