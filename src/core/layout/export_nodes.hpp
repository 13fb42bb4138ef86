// The boxes of one view as the diagram writers draw them: each node's position and size, the
// placed container it sits in, and container boxes fitted around what they hold, so that the
// draw.io, Visio and C4-PlantUML files show the same picture.
#pragma once

#include "core/model/model.hpp"
#include "core/model/view_membership.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quav::core::layout {

struct ExportNode {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    // The nearest ancestor of the element that is itself placed on the view.
    std::optional<std::string> container;
    const model::Element* element = nullptr;
    // The element encloses at least one other node of the view.
    bool is_container = false;
    // Drawn as a table with its column list.
    bool shows_columns = false;
};

// Outer containers first (they are drawn behind what they hold); equal depths in view order.
[[nodiscard]] std::vector<ExportNode> layout_export_nodes(const model::Model& model, const model::View& view);

// The view property "fields.{id}" for that element, else "style.fields", else none.
[[nodiscard]] std::optional<std::string_view> view_fields_setting(const model::View& view, std::string_view element);

// How many ancestors of `element` (parent links through the model's elements, the first
// element of each id counting) are in `on_view`; a nesting cycle ends the walk.
[[nodiscard]] std::size_t on_view_depth(const model::Model& model, const model::IdSet& on_view,
                                        std::string_view element);

// The ids sorted by on-view depth, stable: containers before what they contain.
[[nodiscard]] std::vector<std::string> order_by_nesting(std::vector<std::string> ids, const model::Model& model,
                                                        const model::IdSet& on_view);

} // namespace quav::core::layout
