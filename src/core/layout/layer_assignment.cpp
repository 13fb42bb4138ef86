/*
 * Turns an edge list into layer numbers in steps that share only node indices and adjacency lists.
 * acyclic_edges drops the edges that close a cycle, adjacency_of lists the rest in both
 * directions, and assign_ranks reads both lists. Edge ends must be below n, as they index the
 * vectors unchecked.
 */
#include "core/layout/layer_assignment.hpp"

#include <algorithm>
#include <limits>

namespace quav::core::layout {

namespace {

enum class Visit : std::uint8_t { unvisited, on_path, finished };

// A suspended visit: next_child is where the scan of the node's successors resumes.
struct Frame {
    std::size_t node;
    std::size_t next_child;
};

} // namespace

std::vector<Edge> acyclic_edges(std::size_t n, std::span<const Edge> edges) {
    Adjacency successors(n);
    for (const auto& [from, to] : edges) successors[from].push_back(to);

    std::vector<Edge> kept;
    kept.reserve(edges.size());
    std::vector<Visit> state(n, Visit::unvisited);
    std::vector<Frame> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (state[start] != Visit::unvisited) continue;
        state[start] = Visit::on_path;
        stack.push_back({start, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const auto& children = successors[top.node];
            if (top.next_child == children.size()) {
                state[top.node] = Visit::finished;
                stack.pop_back();
                continue;
            }
            std::size_t from = top.node;
            // Both ends are copied and the position advanced before the push below, which may move
            // the stack's storage.
            std::size_t child = children[top.next_child++];
            if (state[child] == Visit::unvisited) {
                kept.emplace_back(from, child);
                state[child] = Visit::on_path;
                stack.push_back({child, 0}); // `top` is not used past this point
            } else if (state[child] == Visit::finished) {
                // A finished child has no kept path back to the current one, so this edge closes
                // no cycle. An edge to an on_path child, a self-loop included, falls through and
                // is dropped: 0→1, 1→2, 2→0 keeps the first two.
                kept.emplace_back(from, child);
            }
        }
    }
    return kept;
}

std::vector<std::uint64_t> assign_ranks(std::size_t n, const Adjacency& successors, const Adjacency& predecessors) {
    std::vector<std::uint64_t> rank(n, 0);
    std::vector<std::size_t> in_degree(n);
    std::vector<std::size_t> queue;
    queue.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        in_degree[i] = predecessors[i].size();
        if (in_degree[i] == 0) queue.push_back(i);
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        std::size_t u = queue[head];
        for (std::size_t v : successors[u]) {
            rank[v] = std::max(rank[v], rank[u] + 1);
            // A node is queued once its last predecessor is done, so its rank is final before it
            // is passed on.
            if (--in_degree[v] == 0) queue.push_back(v);
        }
    }
    // Only sources move, and no successor is a source, so the order of this loop does not matter.
    // With 0→1, 1→2, 3→2, node 3 goes from 0 to 1; isolated nodes stay at 0.
    for (std::size_t i = 0; i < n; ++i) {
        if (!predecessors[i].empty() || successors[i].empty()) continue;
        std::uint64_t nearest = std::numeric_limits<std::uint64_t>::max();
        for (std::size_t v : successors[i]) nearest = std::min(nearest, rank[v]);
        rank[i] = nearest == 0 ? 0 : nearest - 1;
    }
    return rank;
}

void adjacency_of(std::size_t n, std::span<const Edge> edges, Adjacency& successors, Adjacency& predecessors) {
    successors.assign(n, {});
    predecessors.assign(n, {});
    for (const auto& [from, to] : edges) {
        // A repeated edge enters both lists, which keeps the in-degree countdown in assign_ranks
        // exact.
        successors[from].push_back(to);
        predecessors[to].push_back(from);
    }
}

} // namespace quav::core::layout
