/*
 * Runs small hand-built graphs through the same three steps the placement code uses:
 * `acyclic_edges` drops edges until no cycle is left, `adjacency_of` turns the kept edges into
 * successor and predecessor lists, and `assign_ranks` gives each box a layer number from those
 * lists. One test compares exact results, the other uses a chain of 200,000 boxes to check depth.
 */
#include "core/layout/layer_assignment.hpp"

#include <gtest/gtest.h>

namespace quav::core::layout {
namespace {

struct Case {
    const char* name;
    std::size_t n;
    std::vector<Edge> edges;
    std::vector<Edge> kept;
    std::vector<std::uint64_t> ranks;
};

// `kept` is compared as a sequence, so the order in which edges come out is fixed too. In the
// nearest-consumer case box 4 has no predecessor and feeds only box 3 at rank 2, so it gets rank 1
// and not 0.
TEST(LayerAssignment, DropsCycleClosingEdgesAndRanksByLongestPath) {
    const Case cases[] = {
        {"no edges", 3, {}, {}, {0, 0, 0}},
        {"three-cycle drops the edge back to the start", 3, {{0, 1}, {1, 2}, {2, 0}}, {{0, 1}, {1, 2}}, {0, 1, 2}},
        {"two-cycle keeps the first direction", 2, {{0, 1}, {1, 0}}, {{0, 1}}, {0, 1}},
        {"a source moves next to its nearest consumer",
         5,
         {{0, 2}, {1, 2}, {2, 3}, {4, 3}},
         {{0, 2}, {2, 3}, {1, 2}, {4, 3}},
         {0, 0, 1, 2, 1}},
        {"edge to a finished box is kept", 3, {{0, 2}, {1, 0}, {1, 2}}, {{0, 2}, {1, 0}, {1, 2}}, {1, 0, 2}},
        {"longest path wins",
         4,
         {{0, 1}, {0, 3}, {1, 2}, {2, 1}, {3, 2}},
         {{0, 1}, {1, 2}, {0, 3}, {3, 2}},
         {0, 1, 2, 1}},
    };
    for (const auto& c : cases) {
        auto kept = acyclic_edges(c.n, c.edges);
        EXPECT_EQ(kept, c.kept) << c.name;
        Adjacency successors;
        Adjacency predecessors;
        adjacency_of(c.n, kept, successors, predecessors);
        EXPECT_EQ(assign_ranks(c.n, successors, predecessors), c.ranks) << c.name;
    }
}

TEST(LayerAssignment, LongChainsDoNotExhaustTheStack) {
    constexpr std::size_t kLength = 200'000;
    std::vector<Edge> edges;
    for (std::size_t i = 0; i + 1 < kLength; ++i) edges.emplace_back(i, i + 1);
    // This edge closes the chain into one cycle, so exactly one of the 200,000 edges has to go.
    // The last box then ends at rank 199,999.
    edges.emplace_back(kLength - 1, 0);
    auto kept = acyclic_edges(kLength, edges);
    ASSERT_EQ(kept.size(), kLength - 1);
    Adjacency successors;
    Adjacency predecessors;
    adjacency_of(kLength, kept, successors, predecessors);
    EXPECT_EQ(assign_ranks(kLength, successors, predecessors).back(), kLength - 1);
}

} // namespace
} // namespace quav::core::layout
