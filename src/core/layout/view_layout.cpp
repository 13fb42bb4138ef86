#include "core/layout/view_layout.hpp"

#include "base/id_table.hpp"
#include "base/shares.hpp"
#include "core/layout/arrangements.hpp"
#include "core/layout/layered_placement.hpp"
#include "core/layout/layout.hpp"
#include "core/layout/node_size.hpp"
#include "core/layout/overlap_removal.hpp"
#include "core/layout/window_fit.hpp"
#include "core/model/lookup.hpp"
#include "core/model/view_membership.hpp"
#include "core/vocabulary/canvas_sizes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quav::core::layout {

namespace {

constexpr double kMargin = 60;
// From this many lines in the scene on, the lines between boxes are found on several threads.
constexpr std::size_t kLinesFoundInShares = 50'000;
constexpr std::size_t kWrapMinimumBoxes = 4;
constexpr std::size_t kMostBands = 8;

using IdIndex = base::IdTable<std::size_t>;

// The scene's nesting walked through element positions. Each element's parent is looked up
// once, when a walk first steps past it, and a walk marks the positions it met instead of
// keeping the ids: looking every step up by its id again, in the order of a hash map, was most
// of a merge's layout of 20,000 nested boxes, each look-up landing on another element's record.
class PlacedNesting {
public:
    PlacedNesting(std::span<const model::Shared<model::Element>> elements, const IdIndex& element_at,
                  const IdIndex& first_node)
        : elements_(elements), element_at_(element_at), first_node_(first_node), steps_(elements.size()),
          mark_(elements.size(), 0) {}

    // The first node of the nearest ancestor of the element at `start` that the view places,
    // following parents through the elements (the first element of an id counts); the walk ends
    // at an element without a parent, at a parent that names no element (which still counts as
    // an ancestor) or at the first repeat.
    std::optional<std::size_t> nearest_placed(std::size_t start) {
        ++stamp_;
        mark_[start] = stamp_;
        for (std::size_t at = start;;) {
            const Step& step = step_of(at);
            if (!step.has_parent) return std::nullopt;
            if (step.parent_position != kNone) {
                if (mark_[step.parent_position] == stamp_) return std::nullopt;
                mark_[step.parent_position] = stamp_;
            }
            if (step.parent_node != kNone) return step.parent_node;
            if (step.parent_position == kNone) return std::nullopt;
            at = step.parent_position;
        }
    }

private:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    struct Step {
        bool known = false;
        bool has_parent = false;
        std::size_t parent_position = kNone; // of the first element the parent names
        std::size_t parent_node = kNone;     // the parent's first node on the view
    };

    const Step& step_of(std::size_t at) {
        Step& step = steps_[at];
        if (step.known) return step;
        step.known = true;
        const auto& parent = elements_[at]->parent;
        if (!parent) return step;
        step.has_parent = true;
        if (const auto* found = element_at_.find(*parent)) step.parent_position = *found;
        if (const auto* found = first_node_.find(*parent)) step.parent_node = *found;
        return step;
    }

    std::span<const model::Shared<model::Element>> elements_;
    const IdIndex& element_at_;
    const IdIndex& first_node_;
    std::vector<Step> steps_;
    std::vector<std::uint64_t> mark_;
    std::uint64_t stamp_ = 0;
};

} // namespace

LayoutScene scene_of(const model::Model& model, const model::View& view) {
    LayoutScene scene{&view, model.elements, {}};
    scene.lines.reserve(model.relationships.size());
    for (const auto& line : model.relationships) scene.lines.push_back({line->source, line->target});
    return scene;
}

PreparedLayout prepare_layout(const LayoutScene& scene) {
    const model::View& view = *scene.view;

    // The first node of every placed element, found once instead of scanning the view per box.
    const std::size_t node_count = view.nodes.size();
    IdIndex first_node;
    first_node.reserve(node_count);
    std::vector<bool> is_first(node_count, false);
    for (std::size_t i = 0; i < node_count; ++i) is_first[i] = first_node.try_emplace(view.nodes[i].element, i).second;

    // Positions are looked up for placed elements and for parents alone, so only those ids are
    // indexed: a merge lays out each view it adds, and indexing every element of the model per
    // view was most of that. A view that places most of the model indexes every element (see
    // `places_most_of`). The first element of an id still wins.
    IdIndex element_at;
    if (model::places_most_of(node_count, scene.elements.size())) {
        element_at.reserve(scene.elements.size());
        for (std::size_t i = 0; i < scene.elements.size(); ++i) element_at.try_emplace(scene.elements[i]->id, i);
    } else {
        base::IdTextSet indexed = model::parent_ids(scene.elements);
        for (const auto& node : view.nodes) indexed.insert(node.element);
        element_at.reserve(indexed.size());
        for (std::size_t i = 0; i < scene.elements.size(); ++i) {
            const std::string_view id = scene.elements[i]->id;
            if (indexed.contains(id)) element_at.try_emplace(id, i);
        }
    }

    // A container is the nearest placed ancestor of some placed element; its box is drawn
    // around its members, so it takes no part itself. Both are kept by first node.
    PlacedNesting nesting(scene.elements, element_at, first_node);
    std::vector<std::optional<std::size_t>> position_of(node_count);
    std::vector<std::optional<std::size_t>> group_of(node_count);
    std::vector<bool> is_container(node_count, false);
    for (std::size_t i = 0; i < node_count; ++i) {
        if (!is_first[i]) continue;
        const auto* element = element_at.find(view.nodes[i].element);
        if (!element) continue;
        position_of[i] = *element;
        group_of[i] = nesting.nearest_placed(*element);
        if (group_of[i]) is_container[*group_of[i]] = true;
    }

    PreparedLayout prepared;
    IdIndex box_of;
    std::vector<std::size_t> node_of_box;
    for (std::size_t i = 0; i < node_count; ++i) {
        if (!is_first[i] || is_container[i]) continue;
        std::string_view id = view.nodes[i].element;
        box_of.try_emplace(id, prepared.ids.size());
        prepared.ids.push_back(id);
        node_of_box.push_back(i);
    }
    const std::size_t n = prepared.ids.size();
    auto& graph = prepared.graph;
    graph.sizes.reserve(n);
    std::vector<std::string_view> keys(n);
    std::vector<bool> has_key(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t node = node_of_box[i];
        if (const auto& position = position_of[node]) {
            graph.sizes.push_back(node_size(view, *scene.elements[*position], &view.nodes[node]));
        } else {
            graph.sizes.push_back({vocabulary::kNodeWidth, vocabulary::kNodeHeight});
        }
        if (const auto& group = group_of[node]) {
            keys[i] = view.nodes[*group].element;
            has_key[i] = true;
        }
    }
    graph.groups = group_ids(keys, has_key);

    std::vector<std::optional<std::size_t>> frame_at(node_count);
    for (std::size_t i = 0; i < node_count; ++i)
        if (is_container[i]) {
            frame_at[i] = prepared.frames.frame_parent.size();
            prepared.frames.frame_parent.emplace_back();
        }
    for (std::size_t i = 0; i < node_count; ++i)
        if (frame_at[i] && group_of[i]) prepared.frames.frame_parent[*frame_at[i]] = frame_at[*group_of[i]];
    prepared.frames.box_frame.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        if (const auto& group = group_of[node_of_box[i]]) prepared.frames.box_frame[i] = frame_at[*group];

    // The lines between boxes, found a share of the model's lines on each core (a merge lays out
    // each view it adds while the model holds every line of a code scan, a million of them) and
    // joined in the lines' order. Lines from one source usually stand together, so its look-up is
    // kept for the next line; their ends mostly view one text, which is then the same without
    // comparing ids that share long prefixes.
    std::vector<std::pair<std::size_t, std::vector<Edge>>> found_in_shares;
    std::mutex joining;
    base::in_shares(scene.lines.size(), kLinesFoundInShares, [&](std::size_t from, std::size_t to) {
        std::vector<Edge> found;
        std::string_view last_source;
        const std::size_t* last_box = nullptr;
        bool looked_up = false;
        for (std::size_t at = from; at < to; ++at) {
            const LineEnds& line = scene.lines[at];
            const bool same_source = looked_up && line.source.data() == last_source.data() &&
                                     line.source.size() == last_source.size();
            if (!same_source && (!looked_up || line.source != last_source)) {
                last_source = line.source;
                last_box = box_of.find(last_source);
                looked_up = true;
            }
            const std::size_t* source = last_box;
            if (!source) continue;
            const std::size_t* target = box_of.find(line.target);
            if (!target) continue;
            found.emplace_back(*source, *target);
        }
        const std::lock_guard joined(joining);
        found_in_shares.emplace_back(from, std::move(found));
    });
    std::ranges::sort(found_in_shares, {}, [](const auto& share) { return share.first; });
    std::vector<Edge> pairs;
    for (const auto& [from, found] : found_in_shares) pairs.insert(pairs.end(), found.begin(), found.end());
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

namespace {

// The canvas's padding of a frame around its members: its label stands in the top band.
constexpr double kFrameSide = 22;
constexpr double kFrameTop = 34;

struct Rect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};

bool overlapping(const Rect& a, const Rect& b, double gap) {
    return a.x0 < b.x1 + gap && b.x0 < a.x1 + gap && a.y0 < b.y1 + gap && b.y0 < a.y1 + gap;
}

} // namespace

void separate_frames(std::vector<Point>& positions, std::span<const Size> sizes, const FrameTree& frames, double gap) {
    const std::size_t frame_count = frames.frame_parent.size();
    if (frame_count == 0) return;
    const std::size_t root = frame_count;
    const auto slot = [&](const std::optional<std::size_t>& frame) { return frame ? *frame : root; };
    std::vector<std::vector<std::size_t>> boxes_in(frame_count + 1);
    std::vector<std::vector<std::size_t>> frames_in(frame_count + 1);
    const std::size_t box_count = std::min(positions.size(), frames.box_frame.size());
    for (std::size_t i = 0; i < box_count; ++i) boxes_in[slot(frames.box_frame[i])].push_back(i);

    // Each frame walked up once, parents before children: `order` lists every frame after the
    // frame it lies in. A parent chain that runs in a circle is cut where it closes, at the frame
    // whose parent the walk has already passed: that frame lies at the top.
    std::vector<std::optional<std::size_t>> parent = frames.frame_parent;
    for (auto& above : parent)
        if (above && *above >= frame_count) above.reset();
    enum class Walk : std::uint8_t { fresh, open, done };
    std::vector<Walk> walk(frame_count, Walk::fresh);
    std::vector<std::size_t> order;
    order.reserve(frame_count);
    std::vector<std::size_t> path;
    for (std::size_t start = 0; start < frame_count; ++start) {
        if (walk[start] != Walk::fresh) continue;
        path.assign(1, start);
        walk[start] = Walk::open;
        while (const auto above = parent[path.back()]) {
            if (walk[*above] == Walk::done) break;
            if (walk[*above] == Walk::open) {
                parent[path.back()].reset();
                break;
            }
            walk[*above] = Walk::open;
            path.push_back(*above);
        }
        for (auto at = path.rbegin(); at != path.rend(); ++at) {
            walk[*at] = Walk::done;
            order.push_back(*at);
        }
    }
    for (std::size_t f = 0; f < frame_count; ++f) frames_in[slot(parent[f])].push_back(f);

    // A frame is settled inside before its own level is: it is measured once, in the frame's
    // own place, and moving it later moves only its offset. Everything inside takes the offsets
    // of the frames around it at the end. Measuring the whole tree for every push, and moving
    // every box a frame held, cost the square of the nesting.
    std::vector<Point> offset(frame_count);
    std::vector<std::optional<Rect>> drawn(frame_count); // in the place the frame was measured
    const auto box_rect = [&](std::size_t i) {
        return Rect{positions[i].x, positions[i].y, positions[i].x + sizes[i].width, positions[i].y + sizes[i].height};
    };
    const auto frame_rect = [&](std::size_t f) -> std::optional<Rect> {
        if (!drawn[f]) return std::nullopt;
        return Rect{drawn[f]->x0 + offset[f].x, drawn[f]->y0 + offset[f].y, drawn[f]->x1 + offset[f].x,
                    drawn[f]->y1 + offset[f].y};
    };
    struct Item {
        bool frame;
        std::size_t index;
    };
    const auto move = [&](const Item& item, double dx, double dy) {
        Point& at = item.frame ? offset[item.index] : positions[item.index];
        at.x += dx;
        at.y += dy;
    };
    std::vector<Item> items;
    std::vector<std::optional<Rect>> rects;
    const auto separate = [&](std::size_t level) {
        items.clear();
        for (std::size_t i : boxes_in[level]) items.push_back({false, i});
        for (std::size_t f : frames_in[level]) items.push_back({true, f});
        if (frames_in[level].empty()) return;
        // Each push moves something right or down; the bound only guards against a cycle of them.
        for (std::size_t pass = 0; pass < 4 * items.size() + 4; ++pass) {
            rects.clear();
            for (const auto& item : items)
                rects.push_back(item.frame ? frame_rect(item.index) : std::optional(box_rect(item.index)));
            bool moved = false;
            // Boxes were kept apart already: only pairs with a frame in them are looked at.
            for (std::size_t a = 0; a < items.size() && !moved; ++a) {
                if (!items[a].frame || !rects[a]) continue;
                for (std::size_t b = 0; b < items.size() && !moved; ++b) {
                    if (b == a || !rects[b] || (items[b].frame && b < a)) continue;
                    if (!overlapping(*rects[a], *rects[b], gap)) continue;
                    // The one further down and right gives way, along the shorter way out.
                    bool a_first = rects[a]->x0 + rects[a]->y0 <= rects[b]->x0 + rects[b]->y0;
                    const Rect& stay = a_first ? *rects[a] : *rects[b];
                    const Rect& go = a_first ? *rects[b] : *rects[a];
                    double dx = stay.x1 + gap - go.x0;
                    double dy = stay.y1 + gap - go.y0;
                    if (dx <= dy) {
                        move(a_first ? items[b] : items[a], dx, 0);
                    } else {
                        move(a_first ? items[b] : items[a], 0, dy);
                    }
                    moved = true;
                }
            }
            if (!moved) break;
        }
    };
    // The drawn frame: its members' extent, each nested frame padded inside it.
    const auto measure = [&](std::size_t f) {
        std::optional<Rect> rect;
        const auto take = [&](const Rect& part) {
            rect = rect ? Rect{std::min(rect->x0, part.x0), std::min(rect->y0, part.y0), std::max(rect->x1, part.x1),
                               std::max(rect->y1, part.y1)}
                        : part;
        };
        for (std::size_t i : boxes_in[f]) take(box_rect(i));
        for (std::size_t inner : frames_in[f])
            if (const auto inner_rect = frame_rect(inner)) take(*inner_rect);
        if (rect)
            rect = Rect{rect->x0 - kFrameSide, rect->y0 - kFrameTop, rect->x1 + kFrameSide, rect->y1 + kFrameSide};
        drawn[f] = rect;
    };
    for (auto f = order.rbegin(); f != order.rend(); ++f) {
        separate(*f);
        measure(*f);
    }
    separate(root);

    // Every frame's offset carried down to what it holds, outermost first.
    for (std::size_t f : order)
        if (parent[f]) {
            offset[f].x += offset[*parent[f]].x;
            offset[f].y += offset[*parent[f]].y;
        }
    for (std::size_t i = 0; i < box_count; ++i)
        if (const auto& frame = frames.box_frame[i]; frame && *frame < frame_count) {
            positions[i].x += offset[*frame].x;
            positions[i].y += offset[*frame].y;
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
    separate_frames(positions, graph.sizes, prepared.frames, settings.node_gap);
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
