#include "core/layout/free_place.hpp"

#include "core/layout/export_nodes.hpp"
#include "core/layout/node_size.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/lookup.hpp"
#include "core/model/view_membership.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quav::core::layout {

namespace {

// Room between a new box and the one it is put beside, across and down; the steps between
// the spots tried are a box plus that room, so the spots line up with the anchor's box.
constexpr double kAcross = 60;
constexpr double kDown = 40;
// The least room left between the new box and anything else.
constexpr double kClearance = 16;
// How a group box surrounds what it holds (the diagram exports draw groups with these).
constexpr double kGroupSide = 24;
constexpr double kGroupTop = 44;
// Spots tried in each direction: beyond a dozen boxes away the box is no longer beside anything.
constexpr int kSteps = 12;

struct Rect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};

bool overlaps(const Rect& a, const Rect& b, double room) {
    return a.x < b.x + b.w + room && b.x < a.x + a.w + room && a.y < b.y + b.h + room && b.y < a.y + a.h + room;
}

Rect united(const Rect& a, const Rect& b) {
    const double left = std::min(a.x, b.x);
    const double top = std::min(a.y, b.y);
    return {left, top, std::max(a.x + a.w, b.x + b.w) - left, std::max(a.y + a.h, b.y + b.h) - top};
}

struct Drawn {
    std::string_view id;
    Rect rect;
    bool group = false;
};

// What the view draws, and for each of the new box's own groups the ids drawn inside it.
class Scene {
public:
    Scene(const model::Model& model, const model::View& view, std::string_view element) {
        for (const auto& node : layout_export_nodes(model, view)) {
            if (node.element->id == element) continue;
            drawn_.push_back({node.element->id, {node.x, node.y, node.w, node.h}, node.is_container});
            if (node.container) container_of_[node.element->id] = *node.container;
        }
        const model::IdSet on_view = model::node_element_ids(view.nodes);
        for (std::string_view ancestor : model::ancestor_ids(model, element))
            if (on_view.contains(ancestor)) own_.push_back(ancestor);
        for (const auto& item : drawn_) {
            for (auto up = container_of_.find(item.id); up != container_of_.end(); up = container_of_.find(up->second))
                inside_[up->second].insert(item.id);
        }
    }

    [[nodiscard]] const Drawn* find(std::string_view id) const {
        auto found = std::ranges::find(drawn_, id, &Drawn::id);
        return found == drawn_.end() ? nullptr : &*found;
    }
    [[nodiscard]] bool own(std::string_view id) const { return std::ranges::find(own_, id) != own_.end(); }
    [[nodiscard]] const Drawn* home() const { return own_.empty() ? nullptr : find(own_.front()); }

    // Free of every box, outside every group but its own, and no own group grown over a box or
    // a group that is not inside it.
    [[nodiscard]] bool fits(const Rect& box) const {
        for (const auto& item : drawn_) {
            if (item.group && own(item.id)) continue;
            if (overlaps(box, item.rect, kClearance)) return false;
        }
        const Rect framed{box.x - kGroupSide, box.y - kGroupTop, box.w + 2 * kGroupSide,
                          box.h + kGroupTop + kGroupSide};
        for (std::string_view group_id : own_) {
            const Drawn* group = find(group_id);
            if (!group || !group->group) continue;
            const Rect grown = united(group->rect, framed);
            const auto inside = inside_.find(group_id);
            for (const auto& item : drawn_) {
                if (item.id == group_id || own(item.id)) continue;
                if (inside != inside_.end() && inside->second.contains(item.id)) continue;
                if (overlaps(grown, item.rect, 0)) return false;
            }
        }
        return true;
    }

    [[nodiscard]] double right_edge() const {
        double right = -std::numeric_limits<double>::infinity();
        for (const auto& item : drawn_) right = std::max(right, item.rect.x + item.rect.w);
        return right;
    }

private:
    std::vector<Drawn> drawn_;
    // The container's id is held here: the placed nodes it is read from last only while the
    // scene is built.
    std::unordered_map<std::string_view, std::string> container_of_;
    std::unordered_map<std::string_view, std::unordered_set<std::string_view>> inside_;
    std::vector<std::string_view> own_; // nearest first
};

// The other end of the element's first relationship that the view draws, leaving out its own
// containers: a line to what holds it says nothing about where beside it to go.
const Drawn* anchor_of(const model::Model& model, const Scene& scene, std::string_view element) {
    for (const auto& line : model.relationships) {
        std::string_view other;
        if (line->source == element) other = line->target;
        else if (line->target == element) other = line->source;
        else continue;
        if (other == element || scene.own(other)) continue;
        if (const Drawn* found = scene.find(other)) return found;
    }
    return nullptr;
}

std::vector<double> steps_from(std::initializer_list<std::pair<double, double>> starts) {
    std::vector<double> out;
    for (int i = 0; i <= kSteps; ++i)
        for (const auto& [start, step] : starts) {
            const double value = start + i * step;
            if (std::ranges::find(out, value) == out.end()) out.push_back(value);
        }
    return out;
}

// Spots on the rows and columns around `anchor`, nearest to the spot right of it first.
std::vector<Point> spots_around(const Rect& anchor, const Size& size) {
    const double across = size.width + kAcross;
    const double down = size.height + kDown;
    const Point right{anchor.x + anchor.w + kAcross, anchor.y};
    const std::vector<double> xs = steps_from(
        {{right.x, across}, {anchor.x - kAcross - size.width, -across}, {anchor.x, across}, {anchor.x, -across}});
    const std::vector<double> ys = steps_from({{anchor.y, down},
                                               {anchor.y, -down},
                                               {anchor.y + anchor.h + kDown, down},
                                               {anchor.y - kDown - size.height, -down}});
    std::vector<Point> spots;
    spots.reserve(xs.size() * ys.size());
    for (double x : xs)
        for (double y : ys) spots.push_back({x, y});
    const auto distance = [&](const Point& spot) {
        return (spot.x - right.x) * (spot.x - right.x) + (spot.y - right.y) * (spot.y - right.y);
    };
    std::ranges::stable_sort(spots, {}, distance);
    return spots;
}

} // namespace

std::optional<Point> free_place(const model::Model& model, const model::View& view, std::string_view element_id) {
    const model::Element* element = model::find_element(model, element_id);
    if (!element) return std::nullopt;
    const Scene scene(model, view, element_id);
    const Size size = node_size(view, *element);
    const Drawn* anchor = anchor_of(model, scene, element_id);
    const Drawn* home = scene.home();
    if (!anchor && home && !home->group) {
        // Its container is still a plain box; it turns into the group around this one, so the
        // group is drawn where the container's box was.
        return Point{home->rect.x + kGroupSide, home->rect.y + kGroupTop};
    }
    if (!anchor) anchor = home;
    if (!anchor) return std::nullopt;
    for (const Point& spot : spots_around(anchor->rect, size))
        if (scene.fits({spot.x, spot.y, size.width, size.height})) return spot;
    return Point{scene.right_edge() + 120, anchor->rect.y};
}

} // namespace quav::core::layout
