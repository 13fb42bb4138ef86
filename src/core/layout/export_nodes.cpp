#include "core/layout/export_nodes.hpp"

#include "base/id_table.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <vector>

namespace quav::core::layout {

namespace {

constexpr double kPlainWidth = 200;
constexpr double kPlainHeight = 84;
constexpr double kTableWidth = 260;
constexpr std::size_t kListedColumns = 15;
constexpr double kSidePadding = 24;
constexpr double kTopPadding = 44;

// How many of each element's ancestors the view shows. Each element's count is its parent's and
// the parent's own place on the view, so every element is walked once, where a walk from each
// element to the top of its chain cost a deep chain the square of its depth. A cycle of parents
// (which the model's checks report) ends each walk as the first element met again: every member
// of it counts the other members the view shows.
template <class Shown>
class OnViewDepths {
public:
    OnViewDepths(const model::Model& model, const model::ElementIndex& index, const Shown& on_view)
        : elements_(model.elements), index_(index), on_view_(on_view), known_(model.elements.size(), kUnknown) {}

    // 0 for an id no element has.
    std::size_t of(std::string_view id) {
        const auto at = index_.position(id);
        return at ? of_place(*at) : 0;
    }

private:
    // Kept by the elements' positions in the model's list, where a map by element read a node of
    // its own from anywhere in the heap for each.
    static constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t kOnThisWalk = kUnknown - 1;

    std::size_t shown(std::size_t at) const { return on_view_.contains(elements_[at]->id) ? 1 : 0; }

    std::size_t of_place(std::size_t element) {
        std::vector<std::size_t> walk;
        std::size_t top = element;
        for (;;) {
            std::size_t& known = known_[top];
            if (known != kUnknown && known != kOnThisWalk) break;
            if (known == kOnThisWalk) {
                // Met again on this walk: the walk from `top` on is a cycle.
                const auto first = std::ranges::find(walk, top);
                std::size_t members_shown = 0;
                for (auto member = first; member != walk.end(); ++member) members_shown += shown(*member);
                for (auto member = first; member != walk.end(); ++member)
                    known_[*member] = members_shown - shown(*member);
                walk.erase(first, walk.end());
                break;
            }
            const auto& parent_id = elements_[top]->parent;
            const auto parent = parent_id ? index_.position(*parent_id) : std::nullopt;
            if (!parent) {
                known = 0;
                break;
            }
            known = kOnThisWalk;
            walk.push_back(top);
            top = *parent;
        }
        for (auto child = walk.rbegin(); child != walk.rend(); ++child) {
            known_[*child] = known_[top] + shown(top);
            top = *child;
        }
        return known_[element];
    }

    const model::SharedList<model::Element>& elements_;
    const model::ElementIndex& index_;
    const Shown& on_view_;
    std::vector<std::size_t> known_;
};

// The nearest ancestor on the view; a nesting cycle ends the walk.
template <class Shown>
std::optional<std::string> placed_container(const model::ElementIndex& index, const Shown& on_view,
                                            const model::Element& element) {
    // Filled only once the walk passes a parent the view leaves out: most walks end at the first.
    std::unordered_set<const model::Element*> seen;
    const model::Element* current = &element;
    while (current->parent) {
        const std::string& parent_id = *current->parent;
        if (on_view.contains(parent_id)) return parent_id;
        const model::Element* parent = index.find(parent_id);
        if (!parent) return std::nullopt;
        if (seen.empty()) seen.insert(&element);
        if (!seen.insert(parent).second) return std::nullopt;
        current = parent;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> view_fields_setting(const model::View& view, std::string_view element) {
    std::string key(model::kFieldsPrefix);
    key.append(element);
    if (auto found = view.properties.find(key); found != view.properties.end()) return found->second;
    if (auto found = view.properties.find(std::string(model::kStyleFields)); found != view.properties.end())
        return found->second;
    return std::nullopt;
}

std::size_t on_view_depth(const model::Model& model, const model::IdSet& on_view, std::string_view element) {
    const model::ElementIndex index(model);
    return OnViewDepths(model, index, on_view).of(element);
}

std::vector<std::string> order_by_nesting(std::vector<std::string> ids, const model::Model& model,
                                          const model::IdSet& on_view) {
    const model::ElementIndex index(model);
    OnViewDepths depths(model, index, on_view);
    std::vector<std::pair<std::size_t, std::string>> keyed;
    keyed.reserve(ids.size());
    for (auto& id : ids) keyed.emplace_back(depths.of(id), std::move(id));
    std::ranges::stable_sort(keyed, {}, &std::pair<std::size_t, std::string>::first);
    ids.clear();
    for (auto& [depth, id] : keyed) ids.push_back(std::move(id));
    return ids;
}

std::vector<ExportNode> layout_export_nodes(const model::Model& model, const model::View& view) {
    model::ElementIndex index(model);
    // Which nodes enclose another, by the node's place, where a set of their ids copied each id.
    const std::vector<bool> enclosing = model::view_boundary_nodes(model, view);
    // A flat set of the view's ids, asked for each node and each ancestor.
    base::IdTextSet on_view(view.nodes.size());
    for (const auto& node : view.nodes) on_view.insert(node.element);

    struct Box {
        double x, y, w, h;
    };
    // Each element's box by a number of its own, and each node's number: two nodes of one element
    // share one box, the later node's place kept. Tables by number, where maps from ids to boxes
    // and to members read a node of their own somewhere in the heap for each look-up, which once a
    // deep chain outgrew the caches made every look-up wait on memory.
    base::IdTable<std::uint32_t> box_of(view.nodes.size());
    std::vector<Box> boxes;
    std::vector<std::uint32_t> node_box;
    std::vector<ExportNode> nodes;
    nodes.reserve(view.nodes.size());
    for (std::size_t at = 0; at < view.nodes.size(); ++at) {
        const model::Node& node = view.nodes[at];
        const model::Element* element = index.find(node.element);
        if (!element) continue;
        ExportNode out;
        out.element = element;
        auto fields = view_fields_setting(view, element->id);
        out.shows_columns = !element->columns.empty() && fields != std::string_view("none");
        out.w = out.shows_columns ? kTableWidth : kPlainWidth;
        out.h = out.shows_columns ? 70.0 + 20.0 * static_cast<double>(std::min(element->columns.size(), kListedColumns))
                                  : kPlainHeight;
        if (node.w) out.w = *node.w;
        if (node.h) out.h = *node.h;
        out.x = node.x;
        out.y = node.y;
        out.container = placed_container(index, on_view, *element);
        out.is_container = enclosing[at];
        const Box box{out.x, out.y, out.w, out.h};
        const auto [number, fresh] = box_of.try_emplace(element->id, static_cast<std::uint32_t>(boxes.size()));
        if (fresh) {
            boxes.push_back(box);
        } else {
            boxes[*number] = box;
        }
        node_box.push_back(*number);
        nodes.push_back(std::move(out));
    }

    std::vector<std::size_t> depths(nodes.size());
    OnViewDepths on_view_depths(model, index, on_view);
    for (std::size_t i = 0; i < nodes.size(); ++i) depths[i] = on_view_depths.of(nodes[i].element->id);

    std::vector<std::size_t> containers;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].is_container) containers.push_back(i);
    std::ranges::stable_sort(containers, std::greater<>{}, [&](std::size_t i) { return depths[i]; });

    // The members of each box, in the view's order, found once instead of by a scan per container.
    std::vector<std::uint32_t> members_from(boxes.size() + 1, 0);
    std::vector<const std::uint32_t*> holder(nodes.size(), nullptr);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].container) continue;
        holder[i] = box_of.find(*nodes[i].container);
        if (holder[i] != nullptr) ++members_from[*holder[i] + 1];
    }
    for (std::size_t at = 0; at < boxes.size(); ++at) members_from[at + 1] += members_from[at];
    std::vector<std::uint32_t> members(members_from.back());
    {
        std::vector<std::uint32_t> next(members_from.begin(), members_from.end() - 1);
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (holder[i] != nullptr) members[next[*holder[i]]++] = static_cast<std::uint32_t>(i);
    }
    for (std::size_t c : containers) {
        const std::uint32_t own = node_box[c];
        if (members_from[own] == members_from[own + 1]) continue;
        double left = 0, top = 0, right = 0, bottom = 0;
        bool first = true;
        for (std::uint32_t at = members_from[own]; at < members_from[own + 1]; ++at) {
            const Box& box = boxes[node_box[members[at]]];
            if (first) {
                left = box.x, top = box.y, right = box.x + box.w, bottom = box.y + box.h;
                first = false;
                continue;
            }
            left = std::min(left, box.x);
            top = std::min(top, box.y);
            right = std::max(right, box.x + box.w);
            bottom = std::max(bottom, box.y + box.h);
        }
        boxes[own] = Box{left - kSidePadding, top - kTopPadding, right - left + 2 * kSidePadding,
                         bottom - top + kTopPadding + kSidePadding};
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Box& box = boxes[node_box[i]];
        nodes[i].x = box.x, nodes[i].y = box.y, nodes[i].w = box.w, nodes[i].h = box.h;
    }

    std::vector<std::size_t> order(nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return depths[i]; });
    std::vector<ExportNode> sorted;
    sorted.reserve(nodes.size());
    for (std::size_t i : order) sorted.push_back(std::move(nodes[i]));
    return sorted;
}

} // namespace quav::core::layout
