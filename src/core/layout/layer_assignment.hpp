// Which layer each box of a layered arrangement goes to: lines that close a cycle are left out,
// then every box goes one layer past the farthest box that feeds it, and a box that only feeds
// others moves up to just before its nearest consumer. Both steps see indices only, so the
// result depends on nothing but the edge set and the index order.
#pragma once

#include "core/layout/layout_graph.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace quav::core::layout {

using Adjacency = std::vector<std::vector<std::size_t>>;

// The pairs of the ordered edge set that a depth-first search from each index in turn keeps,
// in the order it meets them; a pair pointing back to a box on the current search path is
// dropped. Iterative, so long chains cannot exhaust the call stack.
[[nodiscard]] std::vector<Edge> acyclic_edges(std::size_t n, std::span<const Edge> edges);

// Longest-path layers over acyclic successor and predecessor lists, with sources pulled forward.
[[nodiscard]] std::vector<std::uint64_t> assign_ranks(std::size_t n, const Adjacency& successors,
                                                      const Adjacency& predecessors);

// Successor and predecessor lists of `edges`, in their order.
void adjacency_of(std::size_t n, std::span<const Edge> edges, Adjacency& successors, Adjacency& predecessors);

} // namespace quav::core::layout
