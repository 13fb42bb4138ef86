// Orderings of view elements that other parts of the system sort with: the planner's member
// and lane orders, and the exporters' containers-before-contents orders. Each is a stable sort:
// items with equal keys keep the order they came in, so results are reproducible.
#pragma once

#include "core/model/element.hpp"
#include "core/model/lookup.hpp"
#include "core/model/shared_record.hpp"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quav::core::layout {

using NeighbourSets = std::unordered_map<std::string_view, std::unordered_set<std::string_view>>;
using LanePositions = std::unordered_map<std::string_view, double>;
using ViewNodeSet = std::unordered_set<std::string_view>;

// What the lane order reads of a planner box.
struct OrderedBox {
    std::string_view id;
    std::string_view name;
};

// The mean position of the box's neighbours that have one, or the largest finite double when
// it has no neighbour entry or none of them is placed yet.
[[nodiscard]] double neighbour_mean(std::string_view box_id, const NeighbourSets& neighbours,
                                    const LanePositions& positions);

// Ids ascending by their elements' names in byte order (capitals before small letters).
void order_ids_by_name(std::vector<std::string>& ids, const model::ElementIndex& index);

// Box indices ascending by neighbour mean (IEEE total order), then by lower-cased name.
void order_by_neighbour_mean(std::vector<std::size_t>& indices, std::span<const OrderedBox> boxes,
                             const NeighbourSets& neighbours, const LanePositions& positions);

// How many ancestors of `id` are shown on the view; ancestors not shown are passed through.
[[nodiscard]] std::size_t nesting_depth(std::string_view id, const model::SharedList<model::Element>& elements,
                                        const ViewNodeSet& on_view);

// Container ids, deepest first.
void order_deepest_first(std::vector<std::string>& ids, const model::SharedList<model::Element>& elements,
                         const ViewNodeSet& on_view);

// Boxes, outermost first; `element_of` gives a box's element id.
template <class Box, class ElementOf>
void order_outermost_first(std::vector<Box>& boxes, const model::SharedList<model::Element>& elements,
                           const ViewNodeSet& on_view, ElementOf element_of);

// Full Unicode lower case with the final-sigma rule, for the name keys above.
[[nodiscard]] std::string lower_case_name(std::string_view name);

namespace detail {
// Depths by position in the list, computed with one index of the elements.
[[nodiscard]] std::vector<std::size_t> depths_of(std::span<const std::string_view> ids,
                                                 const model::SharedList<model::Element>& elements,
                                                 const ViewNodeSet& on_view);
void stable_order_by(std::vector<std::size_t>& order, const std::vector<std::size_t>& keys, bool descending);
} // namespace detail

template <class Box, class ElementOf>
void order_outermost_first(std::vector<Box>& boxes, const model::SharedList<model::Element>& elements,
                           const ViewNodeSet& on_view, ElementOf element_of) {
    std::vector<std::string_view> ids;
    ids.reserve(boxes.size());
    for (const auto& box : boxes) ids.push_back(element_of(box));
    auto depths = detail::depths_of(ids, elements, on_view);
    std::vector<std::size_t> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    detail::stable_order_by(order, depths, false);
    std::vector<Box> sorted;
    sorted.reserve(boxes.size());
    for (std::size_t i : order) sorted.push_back(std::move(boxes[i]));
    boxes = std::move(sorted);
}

} // namespace quav::core::layout
