/*
 * Checks the separation of boxes at two levels. The first two tests call remove_overlaps on
 * positions built by hand: one against exact expected results, one comparing the bucketed search
 * with the test of every pair. The other two lay out generated models through layout_view and hand
 * the result to first_overlap, which must find no two intersecting rectangles. That helper works
 * out box sizes again from the model, so it has to follow the same size rules as the layout.
 */
#include "core/layout/overlap_removal.hpp"

#include "core/layout/layout.hpp"
#include "core/layout/layout_fixture_models.hpp"
#include "core/layout/layout_settings.hpp"
#include "core/layout/node_size.hpp"
#include "core/model/lookup.hpp"
#include "core/model/view_membership.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quav::core::layout {
namespace {

// The first pair of placed boxes whose rectangles overlap, by a sweep over x.
std::optional<std::pair<std::string, std::string>> first_overlap(const model::Model& model,
                                                                 const std::vector<model::Node>& placed) {
    // Sizes are read from the model's first view, so `placed` must be a layout of that view.
    const model::View& view = *model.views.front();
    std::vector<std::pair<Point, Size>> boxes;
    for (const auto& node : placed) {
        const model::Element* element = model::find_element(model, node.element);
        Size size =
            element ? node_size(view, *element, model::node_for_element(view.nodes, node.element)) : Size{200, 84};
        boxes.push_back({{node.x, node.y}, size});
    }
    // Indices are sorted instead of the boxes, so that a hit still leads back to its entry in
    // `placed`.
    std::vector<std::size_t> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](auto a, auto b) { return boxes[a].first.x < boxes[b].first.x; });
    for (std::size_t a = 0; a < order.size(); ++a) {
        const auto& [pa, sa] = boxes[order[a]];
        for (std::size_t b = a + 1; b < order.size(); ++b) {
            const auto& [pb, sb] = boxes[order[b]];
            // Later boxes start at least as far right, so none of them can reach this one either.
            // Edges that only touch do not count: a box at x 0 with width 200 ends its scan at a
            // box at x 200.
            if (pb.x >= pa.x + sa.width) break;
            // The sort and the break above have settled x, which leaves only y to compare.
            if (pb.y < pa.y + sa.height && pa.y < pb.y + sb.height) {
                return std::pair{placed[order[a]].element, placed[order[b]].element};
            }
        }
    }
    return std::nullopt;
}

// With a gap of 50, each box moves half the overlap plus 0.5. Different containers use a gap of
// 75: 84 + 75 = 159 overlap in y, so 80 each. For the later box on the left, the x overlap is 84 +
// 50 - 10 = 124, so 62.5 each. In the last case the distance of 250 is exactly width plus gap,
// which already counts as far enough.
TEST(OverlapRemoval, SeparatesAlongTheAxisOfLeastOverlap) {
    struct Case {
        const char* name;
        std::vector<Size> sizes;
        std::vector<GroupId> groups;
        std::vector<Point> start;
        std::vector<Point> expected;
    } cases[] = {
        // x overlap 250, y overlap 134: apart along y by 67.5 each, 51 between the facing edges.
        {"same place, same container", {{200, 84}, {200, 84}}, {0, 0}, {{0, 0}, {0, 0}}, {{0, -67.5}, {0, 67.5}}},
        {"equal squares tie to y", {{100, 100}, {100, 100}}, {0, 0}, {{0, 0}, {0, 0}}, {{0, -75.5}, {0, 75.5}}},
        {"different containers keep one and a half gaps",
         {{200, 84}, {200, 84}},
         {1, 2},
         {{0, 0}, {0, 0}},
         {{0, -80}, {0, 80}}},
        {"the later box on the left moves left",
         {{84, 200}, {84, 200}},
         {0, 0},
         {{10, 0}, {0, 0}},
         {{72.5, 0}, {-62.5, 0}}},
        {"far enough apart: nothing moves", {{200, 84}, {200, 84}}, {0, 0}, {{0, 0}, {250, 0}}, {{0, 0}, {250, 0}}},
    };
    for (auto& c : cases) {
        auto positions = c.start;
        remove_overlaps(positions, c.sizes, c.groups, 50);
        EXPECT_EQ(positions, c.expected) << c.name;
    }
}

// 450 boxes exceed kAllPairsLimit, so the default search takes the buckets; a count of 400 or less
// would compare the pairwise search with itself.
TEST(OverlapRemoval, BucketsGiveTheSameResultAsEveryPairOnASparseView) {
    // 450 boxes on a loose grid, a few pushed onto their neighbours: only those pairs move, and
    // the bucketed search must find exactly them.
    std::vector<Size> sizes(450, Size{200, 84});
    std::vector<GroupId> groups(450, kNoGroup);
    std::vector<Point> start;
    for (std::size_t i = 0; i < 450; ++i)
        start.push_back({static_cast<double>(i % 30) * 400, static_cast<double>(i / 30) * 300});
    // Box 32 stands at (800, 300), so box 31 lands at (750, 310), deep inside it.
    start[31] = {start[32].x - 50, start[32].y + 10};
    start[200] = {start[201].x + 20, start[201].y};
    start[449] = {start[448].x, start[448].y + 30};

    auto bucketed = start;
    remove_overlaps(bucketed, sizes, groups, 50);
    auto every_pair = start;
    remove_overlaps(every_pair, sizes, groups, 50, PairSearch::every_pair);
    EXPECT_EQ(bucketed, every_pair);
    // Without this check the test would also pass if neither search moved anything.
    EXPECT_NE(bucketed, start);
}

TEST(OverlapRemoval, NoBoxesOverlapInALargeWarehouseView) {
    model::Model model = fixture::warehouse_model(2500, 8);
    auto placed = layout_view(model, "view-1");
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->size(), 2500u) << "schemas are drawn around their tables, not placed";
    EXPECT_EQ(first_overlap(model, *placed), std::nullopt);
    EXPECT_EQ(*layout_view(model, "view-1"), *placed) << "same view, same positions";
}

TEST(OverlapRemoval, NoBoxesOverlapAroundOneHugeBox) {
    model::Model model = fixture::big_box_model(2000, 2000);
    for (auto style : {"", "grid", "hub", "zones"}) {
        // Only the style changes between rounds; the separation steps after the arrangement are
        // the same for each.
        model::edit(model.views.front(), [&](model::View& view) { view.properties["layout.style"] = style; });
        auto placed = layout_view(model, "view-1");
        ASSERT_TRUE(placed);
        EXPECT_EQ(first_overlap(model, *placed), std::nullopt) << style;
    }
}

} // namespace
} // namespace quav::core::layout
