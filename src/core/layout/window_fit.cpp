#include "core/layout/window_fit.hpp"

#include "core/layout/float_order.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

namespace quav::core::layout {

namespace {

constexpr double kMargin = 60;
// The pages' fit keeps this much clear on each side of the drawing and never zooms in further.
constexpr double kFitMargin = 56;
constexpr double kFitMostZoom = 1.25;
// Every line of a layered drawing runs one way, which reads better than folded columns: only a
// clearly larger fitted zoom is worth giving that up.
constexpr double kClearGain = 1.1;
// Halving the column length this often brings it within a unit for any drawing that fits in memory.
constexpr int kSearchSteps = 48;

// The boxes as the flow read them: container by container in the order of their bands, then
// layer by layer, then along each layer, so that folding keeps neighbours beside each other.
std::vector<std::size_t> flow_order(std::span<const Point> positions, std::span<const GroupId> groups, Axes axes) {
    const std::size_t n = positions.size();
    const GroupId most = groups.empty() ? kNoGroup : *std::max_element(groups.begin(), groups.end());
    std::vector<double> band(static_cast<std::size_t>(most) + 1, std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < n; ++i) band[groups[i]] = std::min(band[groups[i]], axes.cross(positions[i]));
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (band[groups[a]] != band[groups[b]]) return total_less(band[groups[a]], band[groups[b]]);
        if (groups[a] != groups[b]) return groups[a] < groups[b];
        if (axes.main(positions[a]) != axes.main(positions[b]))
            return total_less(axes.main(positions[a]), axes.main(positions[b]));
        return total_less(axes.cross(positions[a]), axes.cross(positions[b]));
    });
    return order;
}

struct Folded {
    std::vector<Point> positions;
    Size extent;
};

// The boxes of `order` stacked along the cross axis into columns no longer than `limit`, a
// new column for each container; columns stand a layer gap apart, as layers do.
Folded fold(std::span<const std::size_t> order, const LayoutGraph& graph, Axes axes, const LayoutSettings& settings,
            double limit) {
    Folded folded{std::vector<Point>(graph.size()), {}};
    double main = kMargin;
    double cross = kMargin;
    double column_main = 0;
    double far_cross = kMargin;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t node = order[k];
        const double across = axes.cross(graph.sizes[node]);
        const bool other_group = k > 0 && graph.groups[node] != graph.groups[order[k - 1]];
        if (other_group || (cross > kMargin && cross + across > kMargin + limit)) {
            main += column_main + settings.rank_gap + (other_group ? settings.group_gap : 0);
            cross = kMargin;
            column_main = 0;
        }
        folded.positions[node] = axes.point(cross, main);
        far_cross = std::max(far_cross, cross + across);
        cross += across + settings.node_gap;
        column_main = std::max(column_main, axes.main(graph.sizes[node]));
    }
    const double main_extent = main + column_main - kMargin;
    const double cross_extent = far_cross - kMargin;
    folded.extent = axes.top_down ? Size{cross_extent, main_extent} : Size{main_extent, cross_extent};
    return folded;
}

double room(double window) { return window - 2 * kFitMargin; }

} // namespace

double window_fitted_zoom(Size extent) {
    const double across = extent.width > 0 ? room(kWindowWidth) / extent.width : kFitMostZoom;
    const double down = extent.height > 0 ? room(kWindowHeight) / extent.height : kFitMostZoom;
    return std::min({across, down, kFitMostZoom});
}

Size drawing_extent(std::span<const Point> positions, std::span<const Size> sizes) {
    if (positions.empty()) return {};
    Point least{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Point most{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        least = {std::min(least.x, positions[i].x), std::min(least.y, positions[i].y)};
        most = {std::max(most.x, positions[i].x + sizes[i].width), std::max(most.y, positions[i].y + sizes[i].height)};
    }
    return {most.x - least.x, most.y - least.y};
}

bool fold_to_window(std::vector<Point>& positions, const LayoutGraph& graph, LayoutDirection direction,
                    const LayoutSettings& settings) {
    if (graph.size() < 2) return false;
    const Axes axes{direction == LayoutDirection::top_down};
    const auto order = flow_order(positions, graph.groups, axes);

    // Longer columns make the drawing narrower along the main axis and longer across it: search
    // the length at which neither side alone holds the zoom down.
    double shortest = 0;
    double longest = 0;
    for (const Size& size : graph.sizes) {
        shortest = std::max(shortest, axes.cross(size));
        longest += axes.cross(size) + settings.node_gap;
    }
    Folded best = fold(order, graph, axes, settings, longest);
    double best_zoom = window_fitted_zoom(best.extent);
    for (int step = 0; step < kSearchSteps && longest - shortest >= 1; ++step) {
        const double limit = (shortest + longest) / 2;
        Folded candidate = fold(order, graph, axes, settings, limit);
        const double zoom = window_fitted_zoom(candidate.extent);
        const Size main_and_cross = axes.top_down ? Size{candidate.extent.height, candidate.extent.width}
                                                  : Size{candidate.extent.width, candidate.extent.height};
        const Size window_main_and_cross = axes.top_down ? Size{room(kWindowHeight), room(kWindowWidth)}
                                                         : Size{room(kWindowWidth), room(kWindowHeight)};
        const bool main_holds_it_down =
            window_main_and_cross.width / main_and_cross.width < window_main_and_cross.height / main_and_cross.height;
        if (zoom > best_zoom) {
            best_zoom = zoom;
            best = std::move(candidate);
        }
        if (main_holds_it_down) {
            shortest = limit;
        } else {
            longest = limit;
        }
    }
    if (best_zoom <= kClearGain * window_fitted_zoom(drawing_extent(positions, graph.sizes))) return false;
    positions = std::move(best.positions);
    return true;
}

} // namespace quav::core::layout
