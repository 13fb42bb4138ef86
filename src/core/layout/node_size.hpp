// How much room the layout reserves for an element's box: a plain box, or a card with one row
// per shown column. The canvas draws with the same numbers (vocabulary/canvas_sizes.hpp), so a
// laid-out view leaves exactly the room the cards take; a node's own size wins over both.
#pragma once

#include "core/layout/layout_graph.hpp"
#include "core/model/element.hpp"
#include "core/model/node.hpp"
#include "core/model/view.hpp"

#include <string>
#include <string_view>

namespace quav::core::layout {

// Which of an element's columns the view shows: the view property "fields.{id}" when present,
// else "style.fields" when present, else "all" or "none" after the view's `show_fields`.
[[nodiscard]] std::string_view fields_mode(const model::View& view, std::string_view element_id);

// The box of `element` on `view`, taking `w` and `h` from the view's first node of the element.
[[nodiscard]] Size node_size(const model::View& view, const model::Element& element);

// The same with that first node already found (null when the view has none), for callers that
// size every box of a view and must not scan the view for each.
[[nodiscard]] Size node_size(const model::View& view, const model::Element& element, const model::Node* first_node);

} // namespace quav::core::layout
