#include "core/layout/view_layout.hpp"

#include "core/layout/arrangements.hpp"
#include "core/layout/layered_placement.hpp"
#include "core/layout/layout.hpp"
#include "core/layout/node_size.hpp"
#include "core/layout/overlap_removal.hpp"
#include "core/layout/window_fit.hpp"
#include "core/model/lookup.hpp"
#include "core/vocabulary/canvas_sizes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace quav::core::layout {

namespace {

constexpr double kMargin = 60;
constexpr std::size_t kWrapMinimumBoxes = 4;
constexpr std::size_t kMostBands = 8;

using IdIndex = std::unordered_map<std::string_view, std::size_t>;

// The nearest ancestor of `id` that is in `placed`, following parents through the elements;
// the walk ends at an element without a parent, at a parent that names no element (which still
// counts as an ancestor) or at the first repeat.
std::optional<std::string_view> nearest_placed_ancestor(std::string_view id, const IdIndex& element_at,
                                                        std::span<const model::Shared<model::Element>> elements,
                                                        const IdIndex& placed) {
    std::vector<std::string_view> seen{id};
    std::string_view current = id;
    for (;;) {
        auto element = element_at.find(current);
        if (element == element_at.end()) return std::nullopt;
        const auto& parent = elements[element->second]->parent;
        if (!parent) return std::nullopt;
        std::string_view next = *parent;
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) return std::nullopt;
        if (placed.contains(next)) return next;
        seen.push_back(next);
        current = next;
    }
}

} // namespace

LayoutScene scene_of(const model::Model& model, const model::View& view) {
    LayoutScene scene{&view, model.elements, {}};
    scene.lines.reserve(model.relationships.size());
    for (const auto& line : model.relationships) scene.lines.push_back({line->source, line->target});
    return scene;
}

PreparedLayout prepare_layout(const LayoutScene& scene) {
    const model::View& view = *scene.view;
    IdIndex element_at;
    element_at.reserve(scene.elements.size());
    for (std::size_t i = 0; i < scene.elements.size(); ++i) element_at.try_emplace(scene.elements[i]->id, i);

    // The first node of every placed element, found once instead of scanning the view per box.
    IdIndex first_node;
    first_node.reserve(view.nodes.size());
    for (std::size_t i = 0; i < view.nodes.size(); ++i) first_node.try_emplace(view.nodes[i].element, i);

    // A container is the nearest placed ancestor of some placed element; its box is drawn
    // around its members, so it takes no part itself.
    IdIndex containers;
    std::unordered_map<std::string_view, std::optional<std::string_view>> group_of;
    group_of.reserve(first_node.size());
    for (const auto& [id, at] : first_node) {
        auto ancestor = nearest_placed_ancestor(id, element_at, scene.elements, first_node);
        group_of.emplace(id, ancestor);
        if (ancestor) containers.try_emplace(*ancestor, 0);
    }

    PreparedLayout prepared;
    IdIndex box_of;
    for (const auto& node : view.nodes) {
        std::string_view id = node.element;
        if (containers.contains(id) || box_of.contains(id)) continue;
        box_of.emplace(id, prepared.ids.size());
        prepared.ids.push_back(id);
    }
    const std::size_t n = prepared.ids.size();
    auto& graph = prepared.graph;
    graph.sizes.reserve(n);
    std::vector<std::string_view> keys(n);
    std::vector<bool> has_key(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view id = prepared.ids[i];
        auto element = element_at.find(id);
        if (element == element_at.end()) {
            graph.sizes.push_back({vocabulary::kNodeWidth, vocabulary::kNodeHeight});
        } else {
            graph.sizes.push_back(node_size(view, *scene.elements[element->second], &view.nodes[first_node.at(id)]));
        }
        if (const auto& group = group_of.at(id)) {
            keys[i] = *group;
            has_key[i] = true;
        }
    }
    graph.groups = group_ids(keys, has_key);

    std::vector<Edge> pairs;
    for (const auto& line : scene.lines) {
        auto source = box_of.find(line.source);
        if (source == box_of.end()) continue;
        auto target = box_of.find(line.target);
        if (target == box_of.end()) continue;
        pairs.emplace_back(source->second, target->second);
    }
    graph.edges = edge_set(std::move(pairs));
    return prepared;
}

void wrap_bands(std::vector<Point>& positions, std::span<const Size> sizes, const LayoutSettings& settings) {
    if (positions.size() < kWrapMinimumBoxes) return;
    const bool left_right = settings.direction == LayoutDirection::left_right;
    double right = -std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        right = std::max(right, positions[i].x + sizes[i].width);
        bottom = std::max(bottom, positions[i].y + sizes[i].height);
    }
    const double width = right - kMargin;
    const double height = bottom - kMargin;

    std::size_t band_count = best_count(kMostBands, [&](std::size_t k) {
        auto bands = static_cast<double>(k);
        double ratio =
            left_right ? (width / bands) / (bands * height) / 1.6 : (bands * width) / (height / bands) / 0.625;
        return std::abs(std::log(ratio));
    });
    if (band_count == 1) return;

    auto main_of = [&](const Point& point) { return left_right ? point.x : point.y; };
    std::vector<double> sorted;
    sorted.reserve(positions.size());
    for (const auto& point : positions) sorted.push_back(main_of(point));
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    std::vector<double> layers;
    for (double value : sorted) {
        if (layers.empty() || value - layers.back() >= 1) layers.push_back(value);
    }
    std::size_t per_band = (layers.size() + band_count - 1) / band_count;
    std::vector<double> starts;
    for (std::size_t at = 0; at < layers.size(); at += per_band) starts.push_back(layers[at]);

    const double extent = left_right ? height : width;
    for (auto& point : positions) {
        double main = main_of(point);
        std::size_t band = 0;
        // The last band whose start is at most main + 0.5.
        auto after = std::upper_bound(starts.begin(), starts.end(), main + 0.5);
        if (after != starts.begin()) band = static_cast<std::size_t>(after - starts.begin()) - 1;
        double moved_main = main - starts[band] + kMargin;
        double shift = static_cast<double>(band) * (2 * settings.group_gap + extent);
        if (left_right) {
            point.x = moved_main;
            point.y += shift;
        } else {
            point.y = moved_main;
            point.x += shift;
        }
    }
}

void shift_into_margin(std::vector<Point>& positions) {
    if (positions.empty()) return;
    const Point least = least_corner(positions);
    double dx = std::max(kMargin - least.x, 0.0);
    double dy = std::max(kMargin - least.y, 0.0);
    for (auto& point : positions) {
        point.x += dx;
        point.y += dy;
    }
}

std::vector<model::Node> layout_scene(const LayoutScene& scene, const std::optional<LayoutSettings>& given) {
    LayoutSettings settings = given ? *given : parse_layout_settings(*scene.view);
    PreparedLayout prepared = prepare_layout(scene);
    const auto& graph = prepared.graph;

    std::vector<Point> positions;
    switch (settings.style) {
    case LayoutStyle::flow:
        positions = layout_groups(graph, settings.direction, settings);
        if (settings.wrap) {
            wrap_bands(positions, graph.sizes, settings);
        } else if (settings.fit_window) {
            fold_to_window(positions, graph, settings.direction, settings);
        }
        break;
    case LayoutStyle::grid: positions = arrange_grid(graph, settings); break;
    case LayoutStyle::hub: positions = arrange_hub(graph, settings); break;
    case LayoutStyle::zones: positions = arrange_zones(graph, settings); break;
    }
    remove_overlaps(positions, graph.sizes, graph.groups, settings.node_gap);
    shift_into_margin(positions);

    std::vector<model::Node> placed;
    placed.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        placed.push_back(model::place_node(std::string(prepared.ids[i]), positions[i].x, positions[i].y));
    }
    return placed;
}

model::CoreResult<std::vector<model::Node>> layout_view(const model::Model& model, std::string_view view_id,
                                                        const std::optional<LayoutSettings>& settings) {
    const model::View* view = model::find_view(model, view_id);
    if (!view) return std::unexpected(model::CoreError::not_found(fmt::format("view '{}'", view_id)));
    return layout_scene(scene_of(model, *view), settings);
}

} // namespace quav::core::layout
