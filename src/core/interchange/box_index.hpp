// Which boxes of a page lie in which: the draw.io reader asks it of every shape (the frame it
// nests in, whether a frame holds anything, whether a box holds two smaller ones). Asked of
// every pair, a page of 50,000 rectangles took minutes; this packed tree of boxes answers each
// question from the few branches that can hold an answer, so a page costs n log n, plus the
// answers themselves.
//
// "Lies in" is the readers' rule: within 1 unit on every side, bounds inclusive, on the
// coordinates as drawn (a negative width is not turned around).
#pragma once

#include "core/interchange/diagram_import.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace quav::core::interchange {

[[nodiscard]] bool encloses(const Bounds& outer, const Bounds& inner);
[[nodiscard]] inline double area(const Bounds& bounds) { return bounds.w * bounds.h; }

class BoxIndex {
public:
    struct Box {
        Bounds bounds;
        std::size_t id = 0; // the caller's own number for the box
    };

    explicit BoxIndex(std::vector<Box> boxes);

    // Of the boxes that enclose `inner`, have a larger area and that `accept(id)` takes, the one
    // with the smallest area; the smallest id among equal areas. None when there is no such box.
    template <class Accept>
    [[nodiscard]] std::optional<std::size_t> smallest_enclosing(const Bounds& inner, Accept&& accept) const {
        const double own = area(inner);
        std::optional<std::size_t> best;
        double best_area = 0;
        walk(
            [&](const Node& node) {
                return node.min_x - 1 <= inner.x && node.min_y - 1 <= inner.y &&
                       node.max_right + 1 >= inner.x + inner.w && node.max_bottom + 1 >= inner.y + inner.h &&
                       node.max_area > own && (!best || node.min_area <= best_area);
            },
            [&](const Box& box) {
                const double size = area(box.bounds);
                if (!(size > own) || (best && (size > best_area || (size == best_area && box.id > *best)))) return true;
                if (!encloses(box.bounds, inner) || !accept(box.id)) return true;
                best = box.id;
                best_area = size;
                return true;
            });
        return best;
    }

    // Whether `outer` encloses at least `wanted` boxes that `accept(id)` takes and, when
    // `below_area` is given, whose area is below it; the walk stops at the `wanted`th.
    template <class Accept>
    [[nodiscard]] bool encloses_at_least(const Bounds& outer, std::size_t wanted, std::optional<double> below_area,
                                         Accept&& accept) const {
        std::size_t found = 0;
        if (wanted == 0) return true;
        // Read once into plain values: g++ 12 could not see the optional filled inside the walk
        // once the walk was inlined, and warned of a read before it was set.
        const bool limited = below_area.has_value();
        const double limit = below_area.value_or(0.0);
        walk(
            [&](const Node& node) {
                return node.max_x >= outer.x - 1 && node.max_y >= outer.y - 1 &&
                       node.min_right <= outer.x + outer.w + 1 && node.min_bottom <= outer.y + outer.h + 1 &&
                       (!limited || node.min_area < limit);
            },
            [&](const Box& box) {
                if ((!limited || area(box.bounds) < limit) && encloses(outer, box.bounds) && accept(box.id))
                    ++found;
                return found < wanted;
            });
        return found >= wanted;
    }

private:
    // What the boxes under a node reach, for deciding whether to look inside it.
    struct Node {
        double min_x, max_x, min_right, max_right;
        double min_y, max_y, min_bottom, max_bottom;
        double min_area, max_area;
        std::size_t first = 0; // the first child node, or the first box of a leaf
        std::size_t count = 0;
        bool leaf = false;
    };

    template <class Open, class Visit>
    void walk(Open&& open, Visit&& visit) const {
        if (nodes_.empty()) return;
        std::vector<std::size_t> pending{nodes_.size() - 1};
        while (!pending.empty()) {
            const Node& node = nodes_[pending.back()];
            pending.pop_back();
            if (!open(node)) continue;
            for (std::size_t at = node.first; at < node.first + node.count; ++at) {
                if (!node.leaf) pending.push_back(at);
                else if (!visit(boxes_[at])) return;
            }
        }
    }

    std::vector<Box> boxes_;
    std::vector<Node> nodes_; // leaves first, the root last
};

} // namespace quav::core::interchange
