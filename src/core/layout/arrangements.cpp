/*
 * Computes a top-left corner per box for three arrangements, each a free function that keeps no
 * state between calls. The grid and the zones first run layout_groups, but read its coordinates
 * only to order boxes and work out the final places themselves. The hub instead walks the lines
 * breadth first and places ring after ring from the centre outwards, since a ring is ordered by
 * the angles of the rings inside it. Results are indexed by box, whatever order the sorting gave,
 * and an empty graph yields an empty list.
 */
#include "core/layout/arrangements.hpp"

#include "core/layout/float_order.hpp"
#include "core/layout/layer_assignment.hpp"
#include "core/layout/layered_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quav::core::layout {

namespace {

constexpr double kMargin = 60;
// A floor for the grid alone: a node_gap of 10 becomes 24 there, while the hub and the zones use
// node_gap as given.
constexpr double kGridSmallestGap = 24;
// The shape a drawing aims for: its width 1.6 times its height.
constexpr double kAspect = 1.6;

// The cast is defined only for values that fit a size_t, so not for negative ones or NaN; the grid
// passes the square root of a count of at least 1.
std::size_t ceil_size(double value) { return static_cast<std::size_t>(std::ceil(value)); }

} // namespace

std::vector<Point> arrange_grid(const LayoutGraph& graph, const LayoutSettings& settings) {
    const std::size_t n = graph.size();
    std::vector<Point> positions(n);
    if (n == 0) return positions;
    const bool left_right = settings.direction == LayoutDirection::left_right;
    auto flow = layout_groups(graph, settings.direction, settings);

    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // The group id leads the comparison so that each container forms one unbroken run, which the
    // block loop below relies on. Within a run the flow's main axis decides, then its cross axis,
    // and full ties keep index order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (graph.groups[a] != graph.groups[b]) return graph.groups[a] < graph.groups[b];
        double a1 = left_right ? flow[a].x : flow[a].y;
        double b1 = left_right ? flow[b].x : flow[b].y;
        if (std::strong_order(a1, b1) != 0) return total_less(a1, b1);
        return total_less(left_right ? flow[a].y : flow[a].x, left_right ? flow[b].y : flow[b].x);
    });

    double gap = std::max(settings.node_gap, kGridSmallestGap);
    double widest = 0;
    double tallest = 0;
    for (const auto& size : graph.sizes) {
        widest = std::max(widest, size.width);
        tallest = std::max(tallest, size.height);
    }
    // One pitch serves the whole drawing, taken from the widest and tallest box of any group, so
    // columns line up across blocks and no box outgrows its cell.
    double column_pitch = gap + widest;
    double row_pitch = gap + tallest;

    double top = kMargin;
    // Each pass takes one run of equal group ids. A run holds at least one box, which the clamp
    // needs, as its upper bound must not be below 1.
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start;
        while (end < n && graph.groups[order[end]] == graph.groups[order[start]]) ++end;
        std::size_t count = end - start;
        // Ten boxes give ceil(sqrt(10)) = 4 columns top-down, but ceil(sqrt(18)) = 5 left-right,
        // where the block is meant to be wider.
        double wanted =
            left_right ? std::sqrt(static_cast<double>(count) * 1.8) : std::sqrt(static_cast<double>(count));
        std::size_t columns = std::clamp<std::size_t>(ceil_size(wanted), 1, count);
        for (std::size_t q = 0; q < count; ++q) {
            positions[order[start + q]] = {static_cast<double>(q % columns) * column_pitch + kMargin,
                                           static_cast<double>(q / columns) * row_pitch + top};
        }
        // Division rounded up: 5 boxes in 3 columns take (5 + 2) / 3 = 2 rows, so the next block
        // starts below the partly filled one.
        std::size_t rows = (count + columns - 1) / columns;
        top += static_cast<double>(rows) * row_pitch + settings.group_gap;
        start = end;
    }
    return positions;
}

// The strict comparison also leaves out neighbours on the same ring, whose angles arrange_hub has
// not yet set when it asks. The hub itself gets an empty list.
std::vector<double> neighbour_positions(std::size_t box, const std::vector<std::vector<std::size_t>>& neighbours,
                                        const std::vector<std::uint64_t>& rings, const std::vector<double>& angles) {
    std::vector<double> inner;
    for (std::size_t other : neighbours[box]) {
        if (rings[other] < rings[box]) inner.push_back(angles[other]);
    }
    return inner;
}

std::vector<Point> arrange_hub(const LayoutGraph& graph, const LayoutSettings& settings) {
    const std::size_t n = graph.size();
    std::vector<Point> positions(n);
    if (n == 0) return positions;

    // Lines count in both directions here. Removing duplicates below makes two boxes joined by a
    // line each way count as one neighbour, so the hub is chosen by distinct neighbours.
    std::vector<std::vector<std::size_t>> neighbours(n);
    for (const auto& [from, to] : graph.edges) {
        neighbours[from].push_back(to);
        neighbours[to].push_back(from);
    }
    for (auto& list : neighbours) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    // Only a strictly larger count replaces the hub, so the lowest index wins a tie, and box 0
    // wins when there are no lines.
    std::size_t hub = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (neighbours[i].size() > neighbours[hub].size()) hub = i;
    }

    std::vector<std::uint64_t> ring_of(n, kNoRing);
    std::vector<std::vector<std::size_t>> rings{{hub}};
    ring_of[hub] = 0;
    std::vector<bool> in_ring(n, false);
    in_ring[hub] = true;
    // Breadth-first search, one ring per pass. A box is marked as soon as it is found, so one
    // reached from two boxes of the last ring enters the next ring once.
    for (;;) {
        std::vector<std::size_t> next;
        for (std::size_t box : rings.back()) {
            for (std::size_t other : neighbours[box]) {
                if (in_ring[other]) continue;
                in_ring[other] = true;
                next.push_back(other);
            }
        }
        if (next.empty()) break;
        std::sort(next.begin(), next.end());
        // rings.size() is the number the new ring is about to get, so this has to run before the
        // push, which also empties next.
        for (std::size_t box : next) ring_of[box] = rings.size();
        rings.push_back(std::move(next));
    }
    // These boxes share one outermost ring but keep kNoRing in ring_of, so they never count as
    // inner neighbours, not even of each other.
    std::vector<std::size_t> unreached;
    for (std::size_t i = 0; i < n; ++i) {
        if (!in_ring[i]) unreached.push_back(i);
    }
    if (!unreached.empty()) rings.push_back(std::move(unreached));

    // Half the diagonal is the radius of a circle that encloses the box, so room reckoned with it
    // holds at any angle.
    auto diagonal = [&](std::size_t box) { return std::hypot(graph.sizes[box].width, graph.sizes[box].height); };
    // The hub's angle stays 0, so the boxes of ring 1 all have mean 0 and are ordered by group,
    // then index.
    std::vector<double> angles(n, 0);
    positions[hub] = {-graph.sizes[hub].width / 2, -graph.sizes[hub].height / 2};
    double previous_radius = 0;
    double previous_half = diagonal(hub) / 2;
    std::vector<double> mean(n, 0);
    for (std::size_t r = 1; r < rings.size(); ++r) {
        auto& ring = rings[r];
        if (ring.size() > 1) {
            for (std::size_t box : ring) {
                auto inner = neighbour_positions(box, neighbours, ring_of, angles);
                if (inner.empty()) {
                    // Without an inner neighbour there is no angle to follow; the largest value
                    // puts the box last within its group.
                    mean[box] = std::numeric_limits<double>::max();
                    continue;
                }
                double total = 0;
                for (double angle : inner) total += angle;
                mean[box] = total / static_cast<double>(inner.size());
            }
            std::stable_sort(ring.begin(), ring.end(), [&](std::size_t a, std::size_t b) {
                if (graph.groups[a] != graph.groups[b]) return graph.groups[a] < graph.groups[b];
                return total_less(mean[a], mean[b]);
            });
        }
        double half = 0;
        double need = 0;
        for (std::size_t box : ring) {
            half = std::max(half, diagonal(box) / 2);
            need += diagonal(box) + settings.node_gap;
        }
        // The first term clears the ring inside, the second makes the circumference long enough
        // for all boxes. Two 200 by 84 boxes around a third, with a rank gap of 110 and a node gap
        // of 50, need 108.46 + 108.46 + 110 = 326.92 against 533.85 / 6.28 = 84.97, so the first
        // decides.
        double radius =
            std::max(previous_radius + previous_half + half + settings.rank_gap, need / (2 * std::numbers::pi));
        // With y growing downwards, -pi/2 is the top and rising angles run clockwise. Each box
        // sits in the middle of its share, so the first of two boxes lands at angle 0, on the
        // right.
        double running = -std::numbers::pi / 2;
        for (std::size_t box : ring) {
            // Boxes without size and without a gap need no room; they share the ring evenly
            // rather than dividing by zero.
            double share = need > 0 ? (diagonal(box) + settings.node_gap) / need * 2 * std::numbers::pi
                                    : 2 * std::numbers::pi / static_cast<double>(ring.size());
            double angle = running + share / 2;
            angles[box] = angle;
            positions[box] = {std::cos(angle) * radius - graph.sizes[box].width / 2,
                              std::sin(angle) * radius - graph.sizes[box].height / 2};
            running += share;
        }
        previous_radius = radius;
        previous_half = half;
    }

    // The hub was centred on the origin, so coordinates may be negative until this shift. It is
    // the same for every box and keeps their distances.
    const Point least = least_corner(positions);
    for (auto& point : positions) {
        point.x = point.x - least.x + kMargin;
        point.y = point.y - least.y + kMargin;
    }
    return positions;
}

namespace {

enum class ZoneKind : std::uint8_t { group, source, middle, sink, loose };

// A zone is created together with its first member, so members is never empty; the mean and the
// tie-break below depend on that.
struct Zone {
    ZoneKind kind;
    double value = 0;
    std::vector<std::size_t> members; // ascending
};

// Members are ordered by rank, and rank_group_sizes holds the lengths of the runs of equal rank:
// ranks 1, 1, 2 give {2, 1}. The cells include the node gap; main runs along the flow, cross at
// right angles to it.
struct Column {
    std::vector<std::size_t> members;
    std::vector<std::size_t> rank_group_sizes;
    double main_cell = 0;
    double cross_cell = 0;
};

// Measures the drawing for one row length without placing anything. It wraps each rank group as
// the placing loop does, so a change to the wrapping has to be made in both.
Size zones_extent(const std::vector<Column>& columns, std::size_t row_length, const LayoutSettings& settings) {
    double main = 0;
    double cross = 0;
    for (const auto& column : columns) {
        std::size_t rows = 0;
        std::size_t widest_row = 0;
        for (std::size_t count : column.rank_group_sizes) {
            std::size_t per_row = std::max<std::size_t>(std::min(count, row_length), 1);
            rows += (count + per_row - 1) / per_row;
            widest_row = std::max(widest_row, per_row);
        }
        main += static_cast<double>(rows) * column.main_cell + settings.rank_gap;
        cross = std::max(cross, static_cast<double>(widest_row) * column.cross_cell);
    }
    if (settings.direction == LayoutDirection::left_right) return {main, cross};
    return {cross, main};
}

} // namespace

std::vector<Point> arrange_zones(const LayoutGraph& graph, const LayoutSettings& settings) {
    const std::size_t n = graph.size();
    std::vector<Point> positions(n);
    if (n == 0) return positions;
    const bool left_right = settings.direction == LayoutDirection::left_right;

    Adjacency successors;
    Adjacency predecessors;
    adjacency_of(n, acyclic_edges(n, graph.edges), successors, predecessors);
    auto ranks = assign_ranks(n, successors, predecessors);
    auto flow = layout_groups(graph, settings.direction, settings);

    std::uint64_t highest = 0;
    for (auto rank : ranks) highest = std::max(highest, rank);

    std::vector<Zone> zones;
    {
        // Zones are made in the order their first boxes come; the maps find a box's zone.
        std::vector<std::size_t> group_zone(*std::max_element(graph.groups.begin(), graph.groups.end()) + 1, SIZE_MAX);
        std::vector<std::size_t> middle_zone(highest + 1, SIZE_MAX);
        std::size_t source_zone = SIZE_MAX;
        std::size_t sink_zone = SIZE_MAX;
        std::size_t loose_zone = SIZE_MAX;
        // The slot is taken by reference, so the first box that needs a zone records the new
        // zone's index for the later ones. Boxes arrive in ascending order, which keeps members
        // sorted.
        auto join = [&](std::size_t& slot, ZoneKind kind, std::size_t box) {
            if (slot == SIZE_MAX) {
                slot = zones.size();
                zones.push_back({kind, 0, {}});
            }
            zones[slot].members.push_back(box);
        };
        for (std::size_t i = 0; i < n; ++i) {
            bool has_in = !predecessors[i].empty();
            bool has_out = !successors[i].empty();
            // A container outweighs the role in the flow: its boxes stay together even if some are
            // sources or sinks.
            if (graph.groups[i] != kNoGroup) join(group_zone[graph.groups[i]], ZoneKind::group, i);
            else if (has_in && has_out) join(middle_zone[ranks[i]], ZoneKind::middle, i);
            else if (has_in) join(sink_zone, ZoneKind::sink, i);
            else if (has_out) join(source_zone, ZoneKind::source, i);
            else join(loose_zone, ZoneKind::loose, i);
        }
    }
    const auto top = static_cast<double>(highest);
    for (auto& zone : zones) {
        switch (zone.kind) {
        // Mean ranks lie between 0 and highest, so -1 comes before all of them, and sinks and
        // loose boxes come after. With highest 4, sinks get 5 and loose boxes 6.
        case ZoneKind::source: zone.value = -1; break;
        case ZoneKind::sink: zone.value = top + 1; break;
        case ZoneKind::loose: zone.value = top + 2; break;
        case ZoneKind::group:
        case ZoneKind::middle: {
            double sum = -0.0;
            for (std::size_t box : zone.members) sum += static_cast<double>(ranks[box]);
            zone.value = sum / static_cast<double>(zone.members.size());
            break;
        }
        }
    }
    std::stable_sort(zones.begin(), zones.end(), [](const Zone& a, const Zone& b) {
        if (std::strong_order(a.value, b.value) != 0) return total_less(a.value, b.value);
        return a.members.front() < b.members.front();
    });

    std::vector<Column> columns;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        // Middle zones that follow each other share a column; a container zone sorted between them
        // starts a new one.
        bool joins = z > 0 && zones[z].kind == ZoneKind::middle && zones[z - 1].kind == ZoneKind::middle;
        if (!joins) columns.emplace_back();
        auto& members = columns.back().members;
        members.insert(members.end(), zones[z].members.begin(), zones[z].members.end());
    }
    for (auto& column : columns) {
        std::stable_sort(column.members.begin(), column.members.end(), [&](std::size_t a, std::size_t b) {
            if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
            return total_less(left_right ? flow[a].y : flow[a].x, left_right ? flow[b].y : flow[b].x);
        });
        for (std::size_t k = 0; k < column.members.size(); ++k) {
            if (k == 0 || ranks[column.members[k]] != ranks[column.members[k - 1]])
                column.rank_group_sizes.push_back(0);
            ++column.rank_group_sizes.back();
        }
        double widest = -std::numeric_limits<double>::infinity();
        double tallest = -std::numeric_limits<double>::infinity();
        for (std::size_t box : column.members) {
            widest = std::max(widest, graph.sizes[box].width);
            tallest = std::max(tallest, graph.sizes[box].height);
        }
        double cell_width = widest + settings.node_gap;
        double cell_height = tallest + settings.node_gap;
        column.main_cell = left_right ? cell_width : cell_height;
        column.cross_cell = left_right ? cell_height : cell_width;
    }

    std::size_t largest_group = 0;
    for (const auto& column : columns) {
        for (std::size_t count : column.rank_group_sizes) largest_group = std::max(largest_group, count);
    }
    // The cost is 0 at the wanted shape and grows equally both ways: ratios of 3.2 and 0.8 both
    // cost log 2.
    std::size_t row_length = best_count(std::max<std::size_t>(largest_group, 1), [&](std::size_t k) {
        Size extent = zones_extent(columns, k, settings);
        return std::abs(std::log(extent.width / extent.height / kAspect));
    });
    Size extent = zones_extent(columns, row_length, settings);
    double band = left_right ? extent.height : extent.width;

    double main = kMargin;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto& column = columns[c];
        std::size_t at = 0;
        for (std::size_t count : column.rank_group_sizes) {
            std::size_t per_row = std::max<std::size_t>(std::min(count, row_length), 1);
            std::size_t rows = (count + per_row - 1) / per_row;
            // Centres each rank group in the widest row of the drawing. With a band of 500 and
            // cells of 250, a single box starts at (500 - 250) / 2 + 60 = 185.
            double offset = (band - static_cast<double>(per_row) * column.cross_cell) / 2 + kMargin;
            for (std::size_t q = 0; q < count; ++q) {
                double along = main + static_cast<double>(q / per_row) * column.main_cell;
                double across = offset + static_cast<double>(q % per_row) * column.cross_cell;
                positions[column.members[at + q]] = left_right ? Point{along, across} : Point{across, along};
            }
            at += count;
            main += static_cast<double>(rows) * column.main_cell;
        }
        // Rank groups inside a column follow each other by whole cells; the rank gap separates
        // columns only.
        if (c + 1 < columns.size()) main += settings.rank_gap;
    }
    return positions;
}

} // namespace quav::core::layout
