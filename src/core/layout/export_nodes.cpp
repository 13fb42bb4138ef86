#include "core/layout/export_nodes.hpp"

#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"

#include <algorithm>
#include <unordered_map>

namespace quav::core::layout {

namespace {

constexpr double kPlainWidth = 200;
constexpr double kPlainHeight = 84;
constexpr double kTableWidth = 260;
constexpr std::size_t kListedColumns = 15;
constexpr double kSidePadding = 24;
constexpr double kTopPadding = 44;

std::size_t depth_in(const model::ElementIndex& index, const model::IdSet& on_view, std::string_view element) {
    const model::Element* current = index.find(element);
    if (!current) return 0;
    std::size_t depth = 0;
    std::unordered_set<const model::Element*> seen{current};
    while (current->parent) {
        const model::Element* parent = index.find(*current->parent);
        if (!parent || !seen.insert(parent).second) break;
        if (on_view.contains(parent->id)) ++depth;
        current = parent;
    }
    return depth;
}

// The nearest ancestor on the view; a nesting cycle ends the walk.
std::optional<std::string> placed_container(const model::ElementIndex& index, const model::IdSet& on_view,
                                            const model::Element& element) {
    std::unordered_set<const model::Element*> seen{&element};
    const model::Element* current = &element;
    while (current->parent) {
        const std::string& parent_id = *current->parent;
        if (on_view.contains(parent_id)) return parent_id;
        const model::Element* parent = index.find(parent_id);
        if (!parent || !seen.insert(parent).second) return std::nullopt;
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
    return depth_in(model::ElementIndex(model), on_view, element);
}

std::vector<std::string> order_by_nesting(std::vector<std::string> ids, const model::Model& model,
                                          const model::IdSet& on_view) {
    model::ElementIndex index(model);
    std::vector<std::pair<std::size_t, std::string>> keyed;
    keyed.reserve(ids.size());
    for (auto& id : ids) keyed.emplace_back(depth_in(index, on_view, id), std::move(id));
    std::ranges::stable_sort(keyed, {}, &std::pair<std::size_t, std::string>::first);
    ids.clear();
    for (auto& [depth, id] : keyed) ids.push_back(std::move(id));
    return ids;
}

std::vector<ExportNode> layout_export_nodes(const model::Model& model, const model::View& view) {
    model::ElementIndex index(model);
    model::IdSet on_view = model::node_element_ids(view.nodes);
    model::IdSet enclosing = model::view_boundary_ids(model, view);

    struct Box {
        double x, y, w, h;
    };
    std::unordered_map<std::string_view, Box> boxes;
    std::vector<ExportNode> nodes;
    nodes.reserve(view.nodes.size());
    for (const auto& node : view.nodes) {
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
        out.is_container = enclosing.contains(element->id);
        boxes[element->id] = Box{out.x, out.y, out.w, out.h};
        nodes.push_back(std::move(out));
    }

    std::vector<std::size_t> depths(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) depths[i] = depth_in(index, on_view, nodes[i].element->id);

    std::vector<std::size_t> containers;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].is_container) containers.push_back(i);
    std::ranges::stable_sort(containers, std::greater<>{}, [&](std::size_t i) { return depths[i]; });

    // Members of each container, found once instead of by a scan per container.
    std::unordered_map<std::string_view, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].container) members[*nodes[i].container].push_back(i);
    for (std::size_t c : containers) {
        const std::string& id = nodes[c].element->id;
        auto found = members.find(id);
        if (found == members.end() || found->second.empty()) continue;
        double left = 0, top = 0, right = 0, bottom = 0;
        bool first = true;
        for (std::size_t m : found->second) {
            const Box& box = boxes[nodes[m].element->id];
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
        boxes[id] = Box{left - kSidePadding, top - kTopPadding, right - left + 2 * kSidePadding,
                        bottom - top + kTopPadding + kSidePadding};
    }
    for (auto& node : nodes) {
        const Box& box = boxes[node.element->id];
        node.x = box.x, node.y = box.y, node.w = box.w, node.h = box.h;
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
