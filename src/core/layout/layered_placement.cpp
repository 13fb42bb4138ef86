/*
 * Turns a graph of sized boxes into top-left corners. `layout_groups` makes the edges acyclic,
 * ranks the boxes into layers, orders each layer by its neighbours, and then gives each group a
 * band across the main axis in which its members are centred. Boxes without edges follow: those
 * whose container has a band go into it after the last layer, the others are gridded or packed
 * below everything placed so far. The steps depend on their order, since bands are measured from
 * the final layers and the leftovers from the finished positions.
 */
#include "core/layout/layered_placement.hpp"

#include "core/layout/float_order.hpp"
#include "core/layout/layer_assignment.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quav::core::layout {

namespace {

constexpr double kMargin = 60;
constexpr int kSweeps = 12;

using Layers = std::vector<std::vector<std::size_t>>;

// Per-group sums for one layer, kept in dense arrays and cleared through the list of groups the
// layer touched, so a layer costs its own size and not the number of groups.
struct GroupSums {
    std::vector<double> sum;
    std::vector<std::uint64_t> count;
    std::vector<GroupId> touched;

    explicit GroupSums(std::size_t group_count) : sum(group_count, 0), count(group_count, 0) {}

    // A zero count marks a group as not yet seen in this layer, so it enters `touched` once
    // however many members follow. `group` must be below the count given to the constructor.
    void add(GroupId group, double value) {
        if (count[group] == 0) touched.push_back(group);
        sum[group] += value;
        ++count[group];
    }
    void clear() {
        for (GroupId group : touched) {
            sum[group] = 0;
            count[group] = 0;
        }
        touched.clear();
    }
};

// Group ids index the per-group arrays directly, so the size is the largest id plus one: ids 1 and
// 2 need three slots, even though slot 0 may stay unused. Starting from `kNoGroup` gives ungrouped
// boxes a slot as well, and makes an empty list valid.
std::size_t group_count_of(std::span<const GroupId> groups) {
    GroupId largest = kNoGroup;
    for (GroupId group : groups) largest = std::max(largest, group);
    return static_cast<std::size_t>(largest) + 1;
}

// Reorders the boxes inside each layer and never moves one to another layer. `order` holds each
// box's current position in its own layer and is the state the sweeps share: a visit reads the
// neighbours' positions from it and writes back those of the layer it has just sorted.
void order_layers(Layers& layers, const Adjacency& successors, const Adjacency& predecessors,
                  std::span<const GroupId> groups, std::size_t group_count) {
    std::vector<double> order(groups.size(), 0);
    // The starting order is by group and, within a group, by the incoming order. It also fills
    // `order` for all layers, which the first sweep needs before it can average any neighbours.
    for (auto& layer : layers) {
        std::stable_sort(layer.begin(), layer.end(),
                         [&](std::size_t a, std::size_t b) { return groups[a] < groups[b]; });
        for (std::size_t p = 0; p < layer.size(); ++p) order[layer[p]] = static_cast<double>(p);
    }
    if (layers.size() < 2) return;

    GroupSums sums(group_count);
    // `first` is the group's mean for a container member and the box's own barycentre for an
    // ungrouped box; `own` then orders the members within their group.
    struct Keyed {
        double first;
        double own;
        GroupId group;
        std::size_t node;
    };
    std::vector<Keyed> keyed;
    std::vector<double> barycentre;
    auto visit = [&](std::vector<std::size_t>& layer, const Adjacency& neighbours) {
        barycentre.resize(layer.size());
        for (std::size_t p = 0; p < layer.size(); ++p) {
            const auto& around = neighbours[layer[p]];
            // A box with no neighbours on this side keeps its present position as its key, which
            // also avoids dividing by zero.
            if (around.empty()) {
                barycentre[p] = order[layer[p]];
            } else {
                double total = 0;
                for (std::size_t other : around) total += order[other];
                barycentre[p] = total / static_cast<double>(around.size());
            }
            sums.add(groups[layer[p]], barycentre[p]);
        }
        keyed.clear();
        for (std::size_t p = 0; p < layer.size(); ++p) {
            GroupId group = groups[layer[p]];
            // Members of a container share one key, so they move as a block, while ungrouped boxes
            // are free to settle between blocks. With members at barycentres 0 and 1 the block
            // sorts at 0.5, after an ungrouped box at 0 and before one at 1. The count is at least
            // one here because the loop above has just added this box.
            double first = group == kNoGroup ? barycentre[p] : sums.sum[group] / static_cast<double>(sums.count[group]);
            keyed.push_back({first, barycentre[p], group, layer[p]});
        }
        // The sums must be back at zero before the next layer is visited, or its means would
        // include this layer's boxes.
        sums.clear();
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (partial_less(a.first, b.first)) return true;
            if (partial_less(b.first, a.first)) return false;
            if (partial_less(a.own, b.own)) return true;
            if (partial_less(b.own, a.own)) return false;
            return a.group < b.group;
        });
        // Positions are published at once, so the next layer in the same sweep already sees the
        // new order.
        for (std::size_t p = 0; p < layer.size(); ++p) {
            layer[p] = keyed[p].node;
            order[layer[p]] = static_cast<double>(p);
        }
    };
    // Even sweeps run from the second layer to the last and follow predecessors; odd sweeps run
    // back from the last but one to the first and follow successors. The layer at the starting end
    // of a sweep stays as it is and serves as the reference.
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        if (sweep % 2 == 0) {
            for (std::size_t i = 1; i < layers.size(); ++i) visit(layers[i], predecessors);
        } else {
            // The index is decremented before the body runs, so three layers are visited as 1,
            // then 0, and the unsigned counter is not used after it passes zero.
            for (std::size_t i = layers.size() - 1; i-- > 0;) visit(layers[i], successors);
        }
    }
}

// Cuts layers that are too wide into consecutive pieces and keeps the order of the boxes. `n`
// counts all boxes, including those without edges: 40 boxes give a limit of ceil(1.5 * 6.32) = 10,
// so a layer of 39 becomes 10, 10, 10 and 9. The limit never falls below 6.
Layers split_compact(Layers layers, std::size_t n) {
    auto limit = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(1.5 * std::sqrt(static_cast<double>(n)))), 6);
    Layers split;
    for (auto& layer : layers) {
        if (layer.size() <= limit) {
            split.push_back(std::move(layer));
            continue;
        }
        for (std::size_t start = 0; start < layer.size(); start += limit) {
            auto end = std::min(layer.size(), start + limit);
            split.emplace_back(layer.begin() + static_cast<std::ptrdiff_t>(start),
                               layer.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    return split;
}

// Places leftovers row by row in equal columns. `leftover` must already be sorted by group,
// because a run ends at the first box of another group. With 5 boxes ceil(sqrt(5)) = 3 columns,
// and with width 200 and a gap of 50 they start at x = 60, 310 and 560.
void grid_leftovers(std::span<const std::size_t> leftover, std::span<const Size> sizes, std::span<const GroupId> groups,
                    double start_y, const LayoutSettings& settings, std::vector<Point>& positions) {
    auto columns =
        std::max<std::size_t>(3, static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(leftover.size())))));
    double widest = 0;
    for (std::size_t node : leftover) widest = std::max(widest, sizes[node].width);
    double pitch = widest + settings.node_gap;
    double y = start_y;
    std::size_t run_start = 0;
    while (run_start < leftover.size()) {
        std::size_t run_end = run_start;
        while (run_end < leftover.size() && groups[leftover[run_end]] == groups[leftover[run_start]]) ++run_end;
        // A row ends with its run even if columns remain free, so two groups never share one. Its
        // height is that of its tallest box.
        for (std::size_t row = run_start; row < run_end; row += columns) {
            double tallest = 0;
            for (std::size_t k = 0; row + k < run_end && k < columns; ++k) {
                std::size_t node = leftover[row + k];
                positions[node] = {kMargin + static_cast<double>(k) * pitch, y};
                tallest = std::max(tallest, sizes[node].height);
            }
            y += settings.node_gap + tallest;
        }
        // Comes on top of the node gap already added after the last row, so runs stand `node_gap +
        // group_gap` apart.
        y += settings.group_gap;
        run_start = run_end;
    }
}

} // namespace

void pack_leftover_nodes(std::span<const std::size_t> leftover, std::span<const Size> sizes,
                         std::span<const GroupId> groups, double start_y, double node_gap, double group_gap,
                         std::vector<Point>& positions) {
    double area = 0;
    double widest = 0;
    for (std::size_t node : leftover) {
        // Each box is counted with its gaps, so the square root of the sum approximates the side
        // of a square that holds the whole block.
        area += (sizes[node].height + node_gap) * (sizes[node].width + node_gap);
        widest = std::max(widest, sizes[node].width);
    }
    std::vector<std::size_t> order(leftover.begin(), leftover.end());
    // Equal groups become adjacent, which the row break below relies on. The arguments of
    // `total_less` are swapped to put taller boxes first, so boxes of similar height share a row.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (groups[a] != groups[b]) return groups[a] < groups[b];
        return total_less(sizes[b].height, sizes[a].height);
    });
    // The second operand makes room for the widest box at the start of a row. The margin is added
    // because `x` is measured from the canvas edge and not from the block.
    double limit = std::max(1.3 * std::sqrt(area), node_gap + widest) + kMargin;

    double y = start_y;
    // The first box is placed outside the loop so that each later one can be compared with its
    // predecessor in `order`; this is why `leftover` must not be empty.
    std::size_t first = order.front();
    positions[first] = {kMargin, y};
    double row_height = std::max(0.0, sizes[first].height);
    double x = kMargin + sizes[first].width + node_gap;
    for (std::size_t k = 1; k < order.size(); ++k) {
        std::size_t node = order[k];
        if (groups[node] != groups[order[k - 1]]) {
            if (x > kMargin) {
                y += row_height + group_gap;
                row_height = 0;
                x = kMargin;
            }
        } else if (x > kMargin && x + sizes[node].width > limit) {
            y += row_height + node_gap;
            row_height = 0;
            x = kMargin;
        }
        positions[node] = {x, y};
        row_height = std::max(row_height, sizes[node].height);
        x += sizes[node].width + node_gap;
    }
}

std::vector<Point> layout_groups(const LayoutGraph& graph, LayoutDirection direction, const LayoutSettings& settings) {
    const std::size_t n = graph.size();
    std::vector<Point> positions(n);
    if (n == 0) return positions;
    // From here on `main` runs across the layers and `cross` along them; `axes.point` turns the
    // pair back into screen coordinates, so both directions share the same code.
    const Axes axes{direction == LayoutDirection::top_down};
    std::span<const GroupId> groups = graph.groups;
    std::span<const Size> sizes = graph.sizes;
    const std::size_t group_count = group_count_of(groups);

    Adjacency successors;
    Adjacency predecessors;
    adjacency_of(n, acyclic_edges(n, graph.edges), successors, predecessors);
    auto ranks = assign_ranks(n, successors, predecessors);

    std::vector<bool> connected(n);
    std::uint64_t deepest = 0;
    bool any_connected = false;
    for (std::size_t i = 0; i < n; ++i) {
        // Tested on the kept edges, not on those of the graph. Unconnected boxes stay out of the
        // layers and are placed at the end.
        connected[i] = !successors[i].empty() || !predecessors[i].empty();
        if (connected[i]) {
            any_connected = true;
            deepest = std::max(deepest, ranks[i]);
        }
    }
    // Without any connected box there are no layers at all, and everything goes to the leftovers.
    Layers layers(any_connected ? deepest + 1 : 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (connected[i]) layers[ranks[i]].push_back(i);
    }
    order_layers(layers, successors, predecessors, groups, group_count);
    // Must come after the ordering, which works on ranks, and before the offsets and bands, which
    // are measured on the resulting pieces.
    if (settings.compact) layers = split_compact(std::move(layers), n);

    std::vector<double> offsets(layers.size());
    double offset = kMargin;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // A layer starts where the deepest box of the previous one ends, plus the rank gap: with
        // boxes 84 high and a gap of 110, the layers start at 60, 254 and 448. The value left
        // after the last layer is where loose container members begin.
        offsets[i] = offset;
        double deepest_box = 0;
        for (std::size_t node : layers[i]) deepest_box = std::max(deepest_box, axes.main(sizes[node]));
        offset += deepest_box + settings.rank_gap;
    }
    const double end_offset = offset;

    // One cell fits the widest member of the group with its gap. Unconnected boxes count as well,
    // since loose members are later set in the same cells. Groups without boxes keep minus
    // infinity, which is not read because they never enter `group_list`.
    std::vector<double> cell_width(group_count, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < n; ++i) {
        cell_width[groups[i]] = std::max(cell_width[groups[i]], axes.cross(sizes[i]) + settings.node_gap);
    }

    // Group statistics, the group list in first-met order, and each group's widest span.
    std::vector<double> position_sum(group_count, 0);
    std::vector<std::uint64_t> member_count(group_count, 0);
    std::vector<std::uint64_t> widest_layer(group_count, 0);
    std::vector<double> band_width(group_count, 0);
    std::vector<GroupId> group_list;
    {
        std::vector<std::uint64_t> in_layer(group_count, 0);
        std::vector<double> compact_span(group_count, 0);
        std::vector<GroupId> touched;
        for (const auto& layer : layers) {
            for (std::size_t p = 0; p < layer.size(); ++p) {
                GroupId group = groups[layer[p]];
                if (member_count[group] == 0) group_list.push_back(group);
                position_sum[group] += static_cast<double>(p);
                ++member_count[group];
                if (in_layer[group] == 0) touched.push_back(group);
                ++in_layer[group];
                compact_span[group] += axes.cross(sizes[layer[p]]) + settings.node_gap;
            }
            for (GroupId group : touched) {
                // The band is as wide as the group's fullest layer: the sum of the real widths in
                // compact mode, whole cells otherwise. The per-layer values are reset here through
                // `touched`, ready for the next layer.
                widest_layer[group] = std::max(widest_layer[group], in_layer[group]);
                double span =
                    settings.compact ? compact_span[group] : static_cast<double>(in_layer[group]) * cell_width[group];
                band_width[group] = std::max(band_width[group], span);
                in_layer[group] = 0;
                compact_span[group] = 0;
            }
            touched.clear();
        }
    }
    // Bands follow the mean position of their members inside the layers, which carries the result
    // of the sweeps over to whole groups. Ungrouped boxes form a band too. On equal means the
    // smaller id goes first, so the outcome stays deterministic.
    std::stable_sort(group_list.begin(), group_list.end(), [&](GroupId a, GroupId b) {
        double mean_a = position_sum[a] / static_cast<double>(member_count[a]);
        double mean_b = position_sum[b] / static_cast<double>(member_count[b]);
        if (partial_less(mean_a, mean_b)) return true;
        if (partial_less(mean_b, mean_a)) return false;
        return a < b;
    });
    std::vector<std::size_t> list_rank(group_count, 0);
    std::vector<double> band_start(group_count, 0);
    for (std::size_t k = 0; k < group_list.size(); ++k) {
        list_rank[group_list[k]] = k;
        if (k > 0) {
            GroupId before = group_list[k - 1];
            // Bands are laid end to end. With a band of one 250 wide cell and a group gap of 70,
            // the next band starts at 320, which the margin turns into 380.
            band_start[group_list[k]] = band_start[before] + band_width[before] + settings.group_gap;
        }
    }

    std::vector<bool> placed(n, false);
    std::vector<std::size_t> run;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        run = layers[i];
        // Makes each group contiguous in the order of the bands, which the loop below needs to
        // find its runs. Being stable, the sort keeps the order from the sweeps within a group.
        std::stable_sort(run.begin(), run.end(),
                         [&](std::size_t a, std::size_t b) { return list_rank[groups[a]] < list_rank[groups[b]]; });
        for (std::size_t start = 0; start < run.size();) {
            GroupId group = groups[run[start]];
            std::size_t end = start;
            double occupied = 0;
            while (end < run.size() && groups[run[end]] == group) {
                occupied += settings.compact ? axes.cross(sizes[run[end]]) + settings.node_gap : cell_width[group];
                ++end;
            }
            // Centres the run in its band. One 250 wide cell in a 500 wide band starts 125 in, so
            // its box stands at band start + 125 + margin.
            double cross = band_start[group] + (band_width[group] - occupied) * 0.5;
            for (std::size_t k = start; k < end; ++k) {
                std::size_t node = run[k];
                positions[node] = axes.point(cross + kMargin, offsets[i]);
                placed[node] = true;
                cross += settings.compact ? axes.cross(sizes[node]) + settings.node_gap : cell_width[group];
            }
            start = end;
        }
    }

    std::vector<std::size_t> loose;
    for (std::size_t i = 0; i < n; ++i) {
        if (!connected[i]) loose.push_back(i);
    }
    std::stable_sort(loose.begin(), loose.end(), [&](std::size_t a, std::size_t b) { return groups[a] < groups[b]; });

    // A container's loose members go into its own band, beyond the last layer.
    {
        std::vector<std::vector<std::size_t>> loose_by_group(group_count);
        for (std::size_t node : loose) {
            // Loose members join a band only if their container has a box in some layer. Ungrouped
            // boxes, and containers without any connected member, are left for the final block.
            if (groups[node] != kNoGroup && member_count[groups[node]] > 0)
                loose_by_group[groups[node]].push_back(node);
        }
        for (GroupId group : group_list) {
            if (group == kNoGroup) continue;
            const auto& members = loose_by_group[group];
            if (members.empty()) continue;
            // The loose grid has as many columns as the group had boxes in its fullest layer. The
            // floor of one keeps the division and remainder below defined.
            std::uint64_t columns = std::max<std::uint64_t>(widest_layer[group], 1);
            double deepest_box = 0;
            for (std::size_t node : members) deepest_box = std::max(deepest_box, axes.main(sizes[node]));
            double row_pitch = deepest_box + settings.node_gap;
            for (std::size_t k = 0; k < members.size(); ++k) {
                // Fills row by row: with two columns, member 2 lands in column 0 of row 1.
                double cross = band_start[group] + static_cast<double>(k % columns) * cell_width[group] + kMargin;
                double main = end_offset + static_cast<double>(k / columns) * row_pitch;
                positions[members[k]] = axes.point(cross, main);
                placed[members[k]] = true;
            }
        }
    }

    std::vector<std::size_t> leftover;
    for (std::size_t node : loose) {
        if (!placed[node]) leftover.push_back(node);
    }
    if (leftover.empty()) return positions;
    double start_y = kMargin;
    for (std::size_t i = 0; i < n; ++i) {
        // Leftovers are arranged on screen axes in both directions, so the start is measured in
        // screen y, one rank gap below the lowest placed box. If nothing was placed, it remains
        // the margin.
        if (placed[i]) start_y = std::max(start_y, positions[i].y + sizes[i].height + settings.rank_gap);
    }
    if (settings.compact) {
        pack_leftover_nodes(leftover, sizes, groups, start_y, settings.node_gap, settings.group_gap, positions);
    } else {
        grid_leftovers(leftover, sizes, groups, start_y, settings, positions);
    }
    return positions;
}

} // namespace quav::core::layout
