/*
 * Settles a box's size in layers, where a later layer replaces an earlier one. It starts from the
 * plain box, switches to a card when the element has columns and the mode is not "none", and lets
 * the first node's own width and height have the last word. The mode is plain text from the view's
 * properties.
 */
#include "core/layout/node_size.hpp"

#include "core/model/property_keys.hpp"
#include "core/model/view_membership.hpp"
#include "core/vocabulary/canvas_sizes.hpp"

#include <cstddef>

namespace quav::core::layout {

namespace {

namespace sizes = vocabulary;

// Any mode but "keys" counts all columns, so unknown text acts like "all"; the caller has already
// ruled out "none".
std::size_t shown_columns(const model::Element& element, std::string_view mode) {
    if (mode != "keys") return element.columns.size();
    std::size_t keys = 0;
    for (const auto& column : element.columns) {
        // A pipeline's key columns are the ones it computes.
        bool is_key =
            element.kind == model::ElementKind::pipeline ? column.details.contains("transform") : !column.key.empty();
        if (is_key) ++keys;
    }
    return keys;
}

} // namespace

// The result can point into the view's properties, so it must not outlive them or a change to
// them.
std::string_view fields_mode(const model::View& view, std::string_view element_id) {
    std::string key(model::kFieldsPrefix);
    key += element_id;
    if (auto own = view.properties.find(key); own != view.properties.end()) return own->second;
    if (auto style = view.properties.find(model::kStyleFields); style != view.properties.end()) {
        return style->second;
    }
    return view.show_fields ? "all" : "none";
}

Size node_size(const model::View& view, const model::Element& element, const model::Node* first_node) {
    Size size{sizes::kNodeWidth, sizes::kNodeHeight};
    if (!element.columns.empty()) {
        std::string_view mode = fields_mode(view, element.id);
        if (mode != "none") size = {sizes::kFieldWidth, sizes::card_height(shown_columns(element, mode))};
    }
    // Width and height are replaced separately: a height of 40 alone on a 260 by 130 card gives
    // 260 by 40.
    if (first_node) {
        if (first_node->w) size.width = *first_node->w;
        if (first_node->h) size.height = *first_node->h;
    }
    return size;
}

Size node_size(const model::View& view, const model::Element& element) {
    return node_size(view, element, model::node_for_element(view.nodes, element.id));
}

} // namespace quav::core::layout
