/*
 * Checks the three arrangements on small graphs of equally sized boxes, comparing either exact
 * corners or only order and distances. graph_of and settings_for build the input, and the gaps
 * keep the defaults of LayoutSettings unless a test sets them, so changing a default gap shifts
 * the expected numbers.
 */
#include "core/layout/arrangements.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quav::core::layout {
namespace {

LayoutGraph graph_of(std::size_t n, std::vector<Edge> edges, std::vector<GroupId> groups = {}) {
    LayoutGraph graph;
    // With this size the expected pitches of 250 and 134 both contain a node gap of 50.
    graph.sizes.assign(n, {200, 84});
    graph.edges = edge_set(std::move(edges));
    graph.groups = groups.empty() ? std::vector<GroupId>(n, kNoGroup) : std::move(groups);
    return graph;
}

LayoutSettings settings_for(LayoutStyle style, LayoutDirection direction = LayoutDirection::top_down) {
    LayoutSettings settings;
    settings.style = style;
    settings.direction = direction;
    return settings;
}

// ASSERT_EQ leaves only this helper, which is enough to keep the loop from reading past the
// shorter list. The tolerance absorbs the rounding of sine and cosine in the hub.
void expect_near(const std::vector<Point>& actual, const std::vector<Point>& expected, const char* name) {
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6) << name << " box " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6) << name << " box " << i;
    }
}

TEST(GridArrangement, FillsBlocksInFlowOrderPerContainer) {
    // In the left-right case the cells read 0, 3, 1 and then 4, 2, which is the order of the flow.
    // In the container case 264 is 60 + 134 for the first block's row + 70 for the group gap.
    struct Case {
        const char* name;
        LayoutGraph graph;
        LayoutDirection direction;
        std::vector<Point> expected;
    } cases[] = {
        {"five boxes top-down: three columns in flow order",
         graph_of(5, {}),
         LayoutDirection::top_down,
         {{60, 60}, {310, 60}, {560, 60}, {60, 194}, {310, 194}}},
        {"five boxes left-right: three columns, ordered by flow x first",
         graph_of(5, {}),
         LayoutDirection::left_right,
         {{60, 60}, {560, 60}, {310, 194}, {310, 60}, {60, 194}}},
        {"a container of one box is one cell one row pitch and a group gap lower",
         graph_of(3, {}, {1, kNoGroup, kNoGroup}),
         LayoutDirection::top_down,
         {{60, 264}, {60, 60}, {310, 60}}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(arrange_grid(c.graph, settings_for(LayoutStyle::grid, c.direction)), c.expected) << c.name;
    }
}

TEST(GridArrangement, TenBoxesLeftRightTakeFiveColumns) {
    auto positions = arrange_grid(graph_of(10, {}), settings_for(LayoutStyle::grid, LayoutDirection::left_right));
    double rightmost = 0;
    for (const auto& point : positions) rightmost = std::max(rightmost, point.x);
    // ceil(sqrt(10 * 1.8)) = 5 columns, so the last one starts four pitches after the margin.
    EXPECT_EQ(rightmost, 60 + 4 * 250);
}

TEST(HubArrangement, PutsTheMostConnectedBoxInTheMiddle) {
    expect_near(arrange_hub(graph_of(1, {}), settings_for(LayoutStyle::hub)), {{60, 60}}, "one box");
    // Without lines box 0 is the hub and the others form one ring, clockwise from the top.
    expect_near(arrange_hub(graph_of(3, {}), settings_for(LayoutStyle::hub)),
                {{386.9239498073, 60}, {713.8478996146, 60}, {60, 60}}, "no lines");

    // Boxes 0 and 1 both have three neighbours; the lower index is the hub.
    auto positions =
        arrange_hub(graph_of(5, {{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}}), settings_for(LayoutStyle::hub));
    // Distances between corners equal those between centres here, because all boxes have the same
    // size.
    auto distance = [&](std::size_t a, std::size_t b) {
        return std::hypot(positions[a].x - positions[b].x, positions[a].y - positions[b].y);
    };
    // Boxes 2, 3 and 4 form ring 1 and box 1 is alone on ring 2. Equal distances from box 0 show
    // that it is the centre.
    EXPECT_GT(distance(0, 1), distance(0, 2));
    EXPECT_NEAR(distance(0, 2), distance(0, 3), 1e-6);
}

TEST(HubArrangement, BoxesWithoutSizeOrGapStillGetFinitePlaces) {
    LayoutGraph graph = graph_of(4, {{0, 1}, {0, 2}, {0, 3}});
    // Zero sizes and a zero gap make the needed room 0, so the shares cannot be taken in
    // proportion to it; the rank gap alone still gives the ring a radius.
    graph.sizes.assign(4, {0, 0});
    LayoutSettings settings = settings_for(LayoutStyle::hub);
    settings.node_gap = 0;
    for (const auto& point : arrange_hub(graph, settings)) {
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
    }
}

TEST(HubArrangement, NeighbourPositionsAreTheAnglesOfInnerNeighbours) {
    std::vector<std::vector<std::size_t>> neighbours{{1, 2}, {0, 2, 3}, {0, 1}, {1}};
    std::vector<std::uint64_t> rings{0, 1, 1, kNoRing};
    std::vector<double> angles{0, 0.5, 1.5, 0};
    // Box 1 skips box 2 on its own ring and box 3 without a ring, leaving the hub's angle 0.
    EXPECT_EQ(neighbour_positions(1, neighbours, rings, angles), (std::vector<double>{0}));
    EXPECT_EQ(neighbour_positions(3, neighbours, rings, angles), (std::vector<double>{0.5}));
    EXPECT_TRUE(neighbour_positions(0, neighbours, rings, angles).empty());
}

TEST(ZonesArrangement, PutsSourcesMiddlesAndSinksInColumns) {
    // Each step is a cell plus the rank gap: 84 + 50 + 110 = 244 top-down and 200 + 50 + 110 = 360
    // left-right.
    expect_near(arrange_zones(graph_of(3, {{0, 1}, {1, 2}}), settings_for(LayoutStyle::zones)),
                {{60, 60}, {60, 304}, {60, 548}}, "chain top-down");
    expect_near(
        arrange_zones(graph_of(3, {{0, 1}, {1, 2}}), settings_for(LayoutStyle::zones, LayoutDirection::left_right)),
        {{60, 60}, {420, 60}, {780, 60}}, "chain left-right");

    // Two chains of equal length share one middle zone; a loose box goes last.
    auto positions = arrange_zones(graph_of(7, {{0, 1}, {1, 2}, {3, 4}, {4, 5}}), settings_for(LayoutStyle::zones));
    // Boxes 1 and 4 have the same rank, so they stand side by side in one row.
    EXPECT_EQ(positions[1].y, positions[4].y);
    EXPECT_LT(positions[0].y, positions[1].y);
    EXPECT_LT(positions[1].y, positions[2].y);
    EXPECT_LT(positions[2].y, positions[6].y);
}

TEST(ZonesArrangement, AContainerBetweenMiddleZonesSplitsTheirColumn) {
    // Chain 0 -> 1 -> 2 -> 3 -> 4 with box 2 in a container: middles of rank 1 and 3 are
    // separated by the container's zone (mean rank 2), so three columns hold them.
    auto positions =
        arrange_zones(graph_of(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {0, 0, 1, 0, 0}), settings_for(LayoutStyle::zones));
    EXPECT_LT(positions[1].y, positions[2].y);
    EXPECT_LT(positions[2].y, positions[3].y);
    // Both steps come to 84 + 50 + 110 = 244; boxes in one shared column would be only 134 apart.
    EXPECT_EQ(positions[3].y - positions[2].y, positions[2].y - positions[1].y) << "one column each, rank gap between";
}

} // namespace
} // namespace quav::core::layout
