// Which elements a view shows, which of its nodes enclose others, and which relationships are
// drawn on it. The edit engine, automatic layout, the diagram exports and the assistant all ask
// these questions, and they must get the same answers, so they are answered here once.
//
// Nesting is read from the elements' `parent` fields through a parent map built afresh by each
// call: when several elements share an id, the last of them that has a parent counts. Ids that
// name no element (a dangling node, line end or parent) are ids like any other: they can be
// placed and they can be ancestors. Nothing here fails.
//
// A boundary is a placed element that is the nearest placed ancestor of at least one other
// placed element: it is drawn as a box around its nested nodes.
#pragma once

#include "base/id_table.hpp"
#include "core/model/model.hpp"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quav::core::model {

// A hash that lets a set of owned ids be searched with a string_view.
struct IdHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view id) const noexcept {
        return std::hash<std::string_view>{}(id);
    }
};
using IdSet = std::unordered_set<std::string, IdHash, std::equal_to<>>;

// True when a node of `view` places `element`.
[[nodiscard]] bool view_has_element(const View& view, std::string_view element);

// The first node of `nodes` that places `element`, or null.
[[nodiscard]] const Node* node_for_element(std::span<const Node> nodes, std::string_view element);

// The element ids of `nodes`.
[[nodiscard]] IdSet node_element_ids(std::span<const Node> nodes);

// A cursor over a view's nodes: returns the next node whose element is in `ids` and moves
// `remaining` past it; null (and `remaining` empty) when there is none left.
[[nodiscard]] Node* next_node_in_set(std::span<Node>& remaining, const IdSet& ids);

// True when some node places an element with columns (the first element with that id counts).
[[nodiscard]] bool view_shows_columns(std::span<const Node> nodes, const SharedList<Element>& elements);

// True when some element whose parent is `id` has columns.
[[nodiscard]] bool has_child_with_columns(const SharedList<Element>& elements, std::string_view id);

// The ids that are the parent of some element, each once, viewed in the elements' records.
[[nodiscard]] base::IdTextSet parent_ids(std::span<const Shared<Element>> elements);

// Whether a view of `placed` nodes places most of a model of `elements`: the passes that number
// only the placed elements and the parents then number every element instead, which answers the
// same and spares the sets that pick them (two look-ups per element of a deep chain).
[[nodiscard]] inline bool places_most_of(std::size_t placed, std::size_t elements) { return placed * 2 >= elements; }

// The ids of the view's boundaries.
[[nodiscard]] IdSet view_boundary_ids(const Model& model, const View& view);
// For each of the view's nodes in turn, whether its element is one of the view's boundaries: as
// `view_boundary_ids`, without a copy of every boundary's id.
[[nodiscard]] std::vector<bool> view_boundary_nodes(const Model& model, const View& view);

// The relationships drawn on the view, pointing into the model's records, in model order. Not
// drawn: a line from an element to itself, a line with an end off the view, a line between an
// element and something that encloses it, a derived line touching a boundary, and a line
// touching a boundary when the view already draws a more specific line in the same direction
// between the same ends or elements nested in them (parallel lines do not hide each other).
[[nodiscard]] std::vector<const Relationship*> view_relationships(const Model& model, const View& view);

} // namespace quav::core::model
