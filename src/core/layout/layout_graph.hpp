// The working data every arrangement of one view reads: its boxes as indices 0 to n-1, their
// sizes, the lines between them and the container each sits in. Built once per layout from the
// model (view_layout.cpp); the arrangements never look at the model themselves, so they are
// pure functions of these numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::layout {

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The main axis of a layered drawing runs down (top down) or right (left to right); the cross
// axis is the other one. Sizes and points are read and made along the two.
struct Axes {
    bool top_down;
    [[nodiscard]] double main(const Size& size) const { return top_down ? size.height : size.width; }
    [[nodiscard]] double cross(const Size& size) const { return top_down ? size.width : size.height; }
    [[nodiscard]] double main(const Point& point) const { return top_down ? point.y : point.x; }
    [[nodiscard]] double cross(const Point& point) const { return top_down ? point.x : point.y; }
    [[nodiscard]] Point point(double cross, double main) const {
        return top_down ? Point{cross, main} : Point{main, cross};
    }
};

// A line from one box to another, by index.
using Edge = std::pair<std::size_t, std::size_t>;

// A box's container as a number: 0 for none, then 1, 2, ... in the byte order of the container
// ids, so that comparing numbers compares the ids. Sorting by group is the hottest comparison of
// the layered placement and must not compare texts.
using GroupId = std::uint32_t;
inline constexpr GroupId kNoGroup = 0;

struct LayoutGraph {
    std::vector<Size> sizes;
    // Ascending by from index, then to index, each pair once, never from a box to itself.
    std::vector<Edge> edges;
    std::vector<GroupId> groups;

    [[nodiscard]] std::size_t size() const { return sizes.size(); }
};

// The smallest x and the smallest y of `positions` (infinity for none).
[[nodiscard]] Point least_corner(const std::vector<Point>& positions);

// The count from 1 to `most` whose score is smallest; a later count must score strictly better
// to win, so ties keep the smaller count. Scores are how far a drawing is from its aimed shape.
template <class Score>
[[nodiscard]] std::size_t best_count(std::size_t most, Score score) {
    std::size_t best = 1;
    double best_score = score(1);
    for (std::size_t k = 2; k <= most; ++k) {
        double candidate = score(k);
        if (candidate < best_score) {
            best_score = candidate;
            best = k;
        }
    }
    return best;
}

// Turns (from, to) pairs in any order, repeats included, into the ordered edge set; pairs from
// a box to itself are dropped.
[[nodiscard]] std::vector<Edge> edge_set(std::vector<Edge> pairs);

// Numbers optional group keys as GroupIds: none is kNoGroup, texts by byte order from 1.
[[nodiscard]] std::vector<GroupId> group_ids(const std::vector<std::string_view>& keys,
                                             const std::vector<bool>& has_key);

} // namespace quav::core::layout
