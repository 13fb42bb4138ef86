/*
 * Puts elements on views in two ways: adding the suited but unplaced ones to an existing view, or
 * building a new view from a list of ids. Both work out the nodes first, then change the model,
 * and run the caller's layout step last because it finds the view in the model by its id. A view
 * built from a source view skips that step and keeps its positions.
 */
#include "core/model/view_filling.hpp"

#include "base/try.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"
#include "core/model/view_membership.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

namespace quav::core::model {

namespace {

constexpr std::size_t kGridColumns = 4;
constexpr double kGridColumnWidth = 320;
constexpr double kGridRowHeight = 260;

bool suits(std::span<const ElementKind> kinds, ElementKind kind) {
    // Viewpoints that list no kinds (sequence, custom) take every kind.
    return kinds.empty() || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

} // namespace

CoreResult<void> populate_view(Model& model, std::string_view view_id, const AutoLayout& layout) {
    const View* view = TRY(view_or_error(model, view_id));

    std::span<const ElementKind> kinds = vocabulary::viewpoint_kinds(view->viewpoint);
    IdSet placed = node_element_ids(view->nodes);
    // The new nodes are gathered before the edit, and `view` is not read again once the edit
    // starts.
    std::vector<Node> missing;
    for (const auto& element : model.elements) {
        if (!suits(kinds, element->kind) || placed.contains(std::string_view(element->id))) continue;
        missing.push_back(place_node(element->id, 0, 0));
    }
    // Returning here leaves the record untouched and keeps the layout from moving nodes that the
    // user may have placed.
    if (missing.empty()) return {};

    // Dereferenced without a test because a missing view has already returned an error above.
    auto index = view_index(model, view_id);
    edit(model.views[*index], [&](View& changed) {
        changed.nodes.insert(changed.nodes.end(), std::make_move_iterator(missing.begin()),
                             std::make_move_iterator(missing.end()));
    });
    return layout(model, view_id);
}

CoreResult<std::string> add_derived_view(Model& model, std::string name, Viewpoint viewpoint,
                                         std::span<const std::string> element_ids,
                                         std::optional<std::string_view> source_view, const AutoLayout& layout,
                                         std::span<const std::string> source_ids) {
    // Hold the source view's record itself: appending the new view may move the list.
    Shared<View> source;
    if (source_view) {
        auto index = view_index(model, *source_view);
        if (!index) return std::unexpected(CoreError::not_found(fmt::format("view '{}'", *source_view)));
        source = model.views[*index];
    }

    View view;
    view.id = new_id(model, "view");
    view.name = std::move(name);
    view.viewpoint = viewpoint;
    view.show_fields = true;

    // The keys and node pointers refer into the source record, which `source` keeps alive until
    // the function returns.
    std::unordered_map<std::string_view, const Node*> source_positions;
    if (source) {
        source_positions.reserve(source->nodes.size());
        // try_emplace ignores later nodes of the same element, so the first one gives the
        // position.
        for (const auto& node : source->nodes) source_positions.try_emplace(node.element, &node);
    }
    std::size_t on_grid = 0;
    view.nodes.reserve(element_ids.size());
    // Source ids count only when there is one per element; with any other number each element is
    // looked up by its own id.
    const bool by_source = source_ids.size() == element_ids.size();
    for (std::size_t i = 0; i < element_ids.size(); ++i) {
        const std::string& element = element_ids[i];
        if (auto found = source_positions.find(by_source ? source_ids[i] : element); found != source_positions.end()) {
            view.nodes.push_back(place_node(element, found->second->x, found->second->y));
            continue;
        }
        // The sixth grid node has on_grid 5: column 5 % 4 = 1 gives x 320, row 5 / 4 = 1 gives y
        // 260.
        double x = static_cast<double>(on_grid % kGridColumns) * kGridColumnWidth;
        double y = static_cast<double>(on_grid / kGridColumns) * kGridRowHeight;
        view.nodes.push_back(place_node(element, x, y));
        // Reached only by grid nodes, so copied positions leave no gaps in the grid.
        ++on_grid;
    }

    // Copied out before the view is moved into the list.
    std::string id = view.id;
    model.views.push_back(share(std::move(view)));
    if (!source) TRY(layout(model, id));
    return id;
}

} // namespace quav::core::model
