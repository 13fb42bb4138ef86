/*
 * Pins down the exact order each sort gives, ties included, because callers depend on reproducible
 * results. Inputs are arranged so that a wrong key or an unstable sort would tend to show in the
 * final sequence. Depths are checked first one id at a time and then through the two container
 * orders built on them.
 */
#include "core/layout/orderings.hpp"

#include "core/layout/layout_test_support.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quav::core::layout {
namespace {

using model::ElementKind;
using testing::ModelBuilder;

TEST(Orderings, MemberIdsByNameInByteOrder) {
    model::Model model;
    for (auto [id, name] : {std::pair{"x1", "b"}, {"x2", "B"}, {"x3", "a"}, {"x4", "ab"}, {"x5", "a"}}) {
        model.elements.push_back(model::share(model::new_element(id, ElementKind::application, name)));
    }
    const model::ElementIndex index(model);
    // x4 ("ab") stands before x3 ("a") so that the sort has work to do. "B" comes first because
    // capitals have lower byte values, and x3 and x5, both "a", keep their incoming order.
    std::vector<std::string> ids{"x1", "x2", "x4", "x3", "x5"};
    order_ids_by_name(ids, index);
    EXPECT_EQ(ids, (std::vector<std::string>{"x2", "x3", "x5", "x4", "x1"}));
}

TEST(Orderings, LaneBoxesByNeighbourMeanThenLowerCasedName) {
    const OrderedBox boxes[] = {{"b1", "beta"}, {"b2", "Alpha"}, {"b3", "alpha"}, {"b4", "near"}, {"b5", "mid"}};
    // b4 averages 0 and 3 to 1.5, and b5 counts p2 alone and gets 2. The other three have no
    // placed neighbour and tie, so names decide: "Alpha" and "alpha" are equal once lowered and
    // stay in order, then comes "beta".
    NeighbourSets neighbours{{"b4", {"p0", "p3"}}, {"b5", {"p2", "unplaced"}}, {"b1", {"unplaced"}}};
    LanePositions positions{{"p0", 0}, {"p3", 3}, {"p2", 2}};
    EXPECT_EQ(neighbour_mean("b4", neighbours, positions), 1.5);
    EXPECT_EQ(neighbour_mean("b1", neighbours, positions), std::numeric_limits<double>::max());
    EXPECT_EQ(neighbour_mean("b2", neighbours, positions), std::numeric_limits<double>::max());
    std::vector<std::size_t> indices{0, 1, 2, 3, 4};
    order_by_neighbour_mean(indices, boxes, neighbours, positions);
    EXPECT_EQ(indices, (std::vector<std::size_t>{3, 4, 1, 2, 0}));
}

TEST(Orderings, LowerCasingKeepsTheFinalSigma) {
    EXPECT_EQ(lower_case_name("ΟΔΟΣ"), "οδος");
    EXPECT_EQ(lower_case_name("ΟΔΟΣ ΑΒ"), "οδος αβ");
    EXPECT_EQ(lower_case_name("Σ"), "σ");
    EXPECT_EQ(lower_case_name("İ"), "i\xCC\x87");
}

TEST(Orderings, DepthCountsOnlyAncestorsShownOnTheView) {
    model::Model model = ModelBuilder()
                             .element("D", ElementKind::database)
                             .element("S", ElementKind::schema, "D")
                             .element("T", ElementKind::table, "S")
                             .element("orphan", ElementKind::table, "gone")
                             .element("loop1", ElementKind::table, "loop2")
                             .element("loop2", ElementKind::table, "loop1")
                             .build();
    // `on_view` is separate from the model, so a case can hide an ancestor that exists or list an
    // id, such as "gone", that has no element.
    struct Case {
        const char* id;
        ViewNodeSet on_view;
        std::size_t depth;
    } cases[] = {
        {"T", {"S", "T"}, 1},
        {"S", {"S", "T"}, 0},
        {"T", {"D", "T"}, 1},
        {"T", {"D", "S", "T"}, 2},
        {"T", {}, 0},
        {"nobody", {"D"}, 0},
        {"orphan", {"gone", "orphan"}, 0},
        {"loop1", {"loop1", "loop2"}, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(nesting_depth(c.id, model.elements, c.on_view), c.depth) << c.id;

    ViewNodeSet shown{"D", "S", "T"};
    std::vector<std::string> containers{"D", "T", "S"};
    order_deepest_first(containers, model.elements, shown);
    EXPECT_EQ(containers, (std::vector<std::string>{"T", "S", "D"}));

    // "nobody" has no element and so has depth 0 like D; the two tie and keep their incoming
    // order, ahead of S at 1 and T at 2.
    std::vector<std::pair<int, std::string>> boxes{{1, "T"}, {2, "S"}, {3, "D"}, {4, "nobody"}};
    // The box is taken by reference because the returned view points into its string; a view into
    // a by-value copy would dangle.
    order_outermost_first(boxes, model.elements, shown, [](const auto& box) { return std::string_view(box.second); });
    EXPECT_EQ(boxes, (std::vector<std::pair<int, std::string>>{{3, "D"}, {4, "nobody"}, {2, "S"}, {1, "T"}}));
}

} // namespace
} // namespace quav::core::layout
