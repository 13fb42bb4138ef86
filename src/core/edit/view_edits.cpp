// The view and node branches of apply_edit, except moves (node_moves.cpp).
#include "core/edit/apply_edit.hpp"
#include "core/edit/branches.hpp"

#include "base/try.hpp"
#include "core/edit/white_space.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"
#include "core/model/node.hpp"
#include "core/model/view_filling.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace quav::core::edit::branch {

namespace {

using model::CoreError;
using model::View;

inline constexpr double kMinNodeWidth = 80;
inline constexpr double kMinNodeHeight = 40;
// One upper limit serves both width and height; the lower limits differ.
inline constexpr double kMaxNodeSize = 20000;

CoreError view_not_found(std::string_view id) { return CoreError::not_found(fmt::format("view '{}'", id)); }

// No size in gives no size out. For a width, 30 becomes 80 and 50000 becomes 20000 before
// finite_size sees it.
std::optional<double> clamped(std::optional<double> size, double low) {
    if (!size) return std::nullopt;
    return model::finite_size(std::clamp(*size, low, kMaxNodeSize));
}

} // namespace

// A blank name is replaced by the label of the viewpoint.
CoreResult<EditOutcome> add_view(Model& model, Op::AddView op) {
    View view;
    view.id = model::new_id(model, "view");
    view.name = trimmed_or_none(op.name).value_or(std::string(vocabulary::viewpoint_label(op.viewpoint)));
    view.viewpoint = op.viewpoint;
    // The view is moved into the model on the next line, yet its id is still needed for filling it
    // and for the outcome.
    std::string id = view.id;
    model.views.push_back(model::share(std::move(view)));
    // Filling finds the view by its id in the model, so it has to come after the view was added.
    if (op.populate) {
        // Its failure leaves the new view behind; the caller's copy takes it away.
        TRY(model::populate_view(model, id, auto_layout_step()));
    }
    return EditOutcome{std::move(id)};
}

// Options that are not given leave their field alone, and given properties are merged into the
// present ones, not put in their place.
CoreResult<EditOutcome> update_view(Model& model, Op::UpdateView op) {
    auto index = model::view_index(model, op.id);
    if (!index) return std::unexpected(view_not_found(op.id));
    model::edit(model.views[*index], [&](View& view) {
        if (op.show_fields) view.show_fields = *op.show_fields;
        if (op.properties) merge_properties(view.properties, *op.properties);
        if (op.name) {
            // A blank name is ignored and the old one stays, unlike a blank description, which
            // empties the field.
            if (auto name = trimmed_or_none(*op.name)) view.name = std::move(*name);
        }
        if (op.viewpoint) view.viewpoint = *op.viewpoint; // nodes are not checked against it
        if (op.description) view.description = std::string(trim_white_space(*op.description));
    });
    return EditOutcome{};
}

// Size and position treat a missing value differently: a missing width or height removes the
// stored one, while a missing x or y leaves the node where it is.
CoreResult<EditOutcome> resize_node(Model& model, Op::ResizeNode op) {
    auto index = model::view_index(model, op.view);
    if (!index) return std::unexpected(view_not_found(op.view));
    const auto& nodes = model.views[*index]->nodes;
    auto node = std::find_if(nodes.begin(), nodes.end(), [&](const model::Node& n) { return n.element == op.element; });
    if (node == nodes.end()) return std::unexpected(CoreError::not_found(fmt::format("'{}' on this view", op.element)));
    // The change works on the View that model::edit passes in, so the node is handed over as a
    // position and not as an iterator into the record read here.
    auto position = static_cast<std::size_t>(node - nodes.begin());
    model::edit(model.views[*index], [&](View& view) {
        model::Node& target = view.nodes[position];
        target.w = clamped(op.w, kMinNodeWidth);
        target.h = clamped(op.h, kMinNodeHeight);
        if (op.x) target.x = model::finite_coordinate(*op.x);
        if (op.y) target.y = model::finite_coordinate(*op.y);
    });
    return EditOutcome{};
}

CoreResult<EditOutcome> reorder_nodes(Model& model, Op::ReorderNodes op) {
    auto index = model::view_index(model, op.view);
    if (!index) return std::unexpected(view_not_found(op.view));
    // Holds views of the texts in op.elements, so op must stay unmoved while the set is in use.
    // Ids that are not on the view have no effect.
    std::unordered_set<std::string_view> listed(op.elements.begin(), op.elements.end());
    model::edit(model.views[*index], [&](View& view) {
        auto is_listed = [&](const model::Node& node) { return listed.contains(node.element); };
        // The listed nodes go over all others (to front) or beneath them, each part in its order.
        if (op.to_front) {
            // Later nodes lie over earlier ones, so the others are gathered first. With nodes a,
            // b, c, d and c, a listed, the result is b, d, a, c: the order within the list doesn't
            // count.
            std::stable_partition(view.nodes.begin(), view.nodes.end(), [&](const auto& n) { return !is_listed(n); });
        } else {
            // The same nodes and list give a, c, b, d here.
            std::stable_partition(view.nodes.begin(), view.nodes.end(), is_listed);
        }
    });
    return EditOutcome{};
}

// Erasing by id and counting what went saves a separate lookup; a count of zero means the id was
// unknown and nothing changed.
CoreResult<EditOutcome> delete_view(Model& model, Op::DeleteView op) {
    auto removed = std::erase_if(model.views, [&](const auto& view) { return view->id == op.id; });
    if (removed == 0) return std::unexpected(view_not_found(op.id));
    return EditOutcome{};
}

// Adding an element that the view already shows moves its node instead of making a second one. The
// element is checked before the view, so it is the one reported when both are unknown.
CoreResult<EditOutcome> add_to_view(Model& model, Op::AddToView op) {
    if (model::find_element(model, op.element) == nullptr) {
        return std::unexpected(CoreError::not_found(fmt::format("element '{}'", op.element)));
    }
    auto index = model::view_index(model, op.view);
    if (!index) return std::unexpected(view_not_found(op.view));
    model::edit(model.views[*index], [&](View& view) {
        for (auto& node : view.nodes) {
            if (node.element != op.element) continue;
            node.x = model::finite_coordinate(op.x); // the size stays
            node.y = model::finite_coordinate(op.y);
            return;
        }
        // Appended at the end of the list, which puts a new node over the others.
        view.nodes.push_back(model::place_node(op.element, op.x, op.y));
    });
    return EditOutcome{};
}

// An unknown view is an error, but an element the view doesn't show is a success, so removing
// twice does no harm.
CoreResult<EditOutcome> remove_from_view(Model& model, Op::RemoveFromView op) {
    auto index = model::view_index(model, op.view);
    if (!index) return std::unexpected(view_not_found(op.view));
    auto shows = [&](const model::Node& node) { return node.element == op.element; };
    const auto& nodes = model.views[*index]->nodes;
    // Leaving here keeps model::edit from being called on a view that would not change.
    if (std::none_of(nodes.begin(), nodes.end(), shows)) return EditOutcome{};
    model::edit(model.views[*index], [&](View& view) { std::erase_if(view.nodes, shows); });
    return EditOutcome{};
}

} // namespace quav::core::edit::branch
