/*
 * Builds the example models step by step in an ExampleBuild. new_example starts one, the add
 * functions append shared records to its model, and finish_example lays out the views that were
 * not placed by hand and hands the model over. A view must be added before place_nodes can name
 * it, and place_nodes must run before finish_example, which skips the views it recorded. Mistakes
 * in the example data that are detected here end the process through broken_example instead of
 * coming back as errors. place_capability_map only computes positions from a model and changes
 * nothing.
 */
#include "core/edit/apply_edit.hpp"
#include "core/layout/layout_edits.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/ids.hpp"
#include "core/model/shared_record.hpp"
#include "core/sample/example_models.hpp"
#include "core/sample/examples.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quav::core::sample {

using model::Element;
using model::Model;
using model::Relationship;
using model::View;
using vocabulary::ElementKind;

namespace {

// The records are shared and read-only once appended; the builders still change the last one they
// added (tags, columns, properties), so they get a private copy put back in the same slot.
template <class T>
T& last_for_change(model::SharedList<T>& list) {
    // The list must not be empty. Other holders of the old record keep it unchanged. The returned
    // reference points into the new record, not into the list, so appending more records does not
    // move it; it lasts until the slot is given another record.
    auto copy = std::make_shared<T>(*list.back());
    T& record = *copy;
    list.back() = std::move(copy);
    return record;
}

} // namespace

// Does not return. The colon is printed only with a detail, as in "internal error: view to place
// on: main".
void broken_example(std::string_view message, std::string_view detail) {
    fmt::print(stderr, "internal error: {}{}{}\n", message, detail.empty() ? "" : ": ", detail);
    std::abort();
}

ExampleBuild new_example(std::string_view name, std::string_view description) {
    ExampleBuild build;
    build.model.format_version = 1;
    build.model.name = std::string(name);
    build.model.description = std::string(description);
    build.model.next_id = 0;
    return build;
}

Element& add_example_element(ExampleBuild& build, std::string_view id, ElementKind kind, std::string_view name,
                             std::string_view technology, std::string_view parent, std::string_view description) {
    Element element = model::new_element(std::string(id), kind, std::string(name));
    element.technology = std::string(technology);
    element.description = std::string(description);
    // An absent parent, not an empty one, marks a top-level element; place_capability_map finds
    // its roots by that.
    if (!parent.empty()) element.parent = std::string(parent);
    build.model.elements.push_back(model::share(std::move(element)));
    return last_for_change(build.model.elements);
}

Relationship& add_example_relationship(ExampleBuild& build, vocabulary::RelKind kind, std::string_view source,
                                       std::string_view target, std::string_view label) {
    Relationship relationship;
    // The id is drawn from the model, whereas callers choose the ids of elements and views.
    relationship.id = model::new_id(build.model, "rel");
    relationship.kind = kind;
    relationship.source = std::string(source);
    relationship.target = std::string(target);
    relationship.label = std::string(label);
    build.model.relationships.push_back(model::share(std::move(relationship)));
    return last_for_change(build.model.relationships);
}

void set_element_property(model::SharedList<Element>& elements, std::string_view id, std::string_view key,
                          std::string_view value) {
    auto found = std::ranges::find_if(elements, [&](const auto& element) { return element->id == id; });
    // An unknown id is passed over quietly, unlike an unknown view in place_nodes. For a known
    // one, a value already stored under the key is replaced.
    if (found == elements.end()) return;
    model::edit(*found,
                [&](Element& element) { element.properties.insert_or_assign(std::string(key), std::string(value)); });
}

View& add_example_view(ExampleBuild& build, std::string_view id, std::string_view name, vocabulary::Viewpoint viewpoint,
                       std::string_view description, std::span<const std::string_view> element_ids) {
    View view;
    view.id = std::string(id);
    view.name = std::string(name);
    view.viewpoint = viewpoint;
    view.description = std::string(description);
    view.show_fields = true;
    view.nodes.reserve(element_ids.size());
    for (std::size_t i = 0; i < element_ids.size(); ++i) {
        // A starting row only: the third node stands at x 460, y 0. These positions stay for nodes
        // of a hand-placed view that place_nodes is given no place for.
        view.nodes.push_back(model::place_node(std::string(element_ids[i]), 230.0 * static_cast<double>(i), 0));
    }
    build.model.views.push_back(model::share(std::move(view)));
    return last_for_change(build.model.views);
}

void place_nodes(ExampleBuild& build, std::string_view view_id, std::span<const NodePlace> places) {
    auto found = std::ranges::find_if(build.model.views, [&](const auto& view) { return view->id == view_id; });
    if (found == build.model.views.end()) broken_example("view to place on", view_id);
    model::edit(*found, [&](View& view) {
        for (const auto& place : places) {
            auto node = std::ranges::find(view.nodes, place.element, &model::Node::element);
            // Places for elements the view does not show are skipped, so one list can cover more
            // than the view holds.
            if (node == view.nodes.end()) continue;
            node->x = model::finite_coordinate(place.x);
            node->y = model::finite_coordinate(place.y);
        }
    });
    // Recorded even when no node was moved, which keeps finish_example from laying the view out.
    build.placed_by_hand.emplace_back(view_id);
}

Model finish_example(ExampleBuild build) {
    // The ids are copied out first, so the loop that edits the model does not walk its view list
    // at the same time.
    std::vector<std::string> to_lay_out;
    for (const auto& view : build.model.views) {
        if (std::ranges::find(build.placed_by_hand, view->id) == build.placed_by_hand.end()) {
            to_lay_out.push_back(view->id);
        }
    }
    for (auto& id : to_lay_out) {
        auto laid_out =
            edit::apply_edit(build.model, edit::Op{layout::AutoLayout{.view = std::move(id), .grid = 20.0}});
        if (!laid_out) broken_example("example views lay out", model::debug_core_error(laid_out.error()));
    }
    // A member of a parameter is not moved implicitly on return; without the move the whole model
    // would be copied.
    return std::move(build.model);
}

std::vector<NodePlace> place_capability_map(const Model& model) {
    constexpr double kColumnWidth = 300;
    constexpr double kRowHeight = 110;
    constexpr double kCapabilityTop = 60;
    constexpr double kApplicationTop = 520;

    std::vector<std::string_view> roots;
    for (const auto& element : model.elements) {
        // The order of the roots in the model fixes their columns: the first stands at x 0, the
        // second at 300.
        if (element->kind == ElementKind::capability && !element->parent) roots.push_back(element->id);
    }
    std::vector<NodePlace> places;
    for (std::size_t k = 0; k < roots.size(); ++k) {
        const double x = kColumnWidth * static_cast<double>(k);
        places.push_back({roots[k], x, kCapabilityTop});
        std::size_t j = 0;
        for (const auto& element : model.elements) {
            // Only direct children are stacked, and an element without a parent never compares
            // equal. The first child shares the root's top at 60, the next ones follow at 170 and
            // 280.
            if (element->parent != roots[k]) continue;
            places.push_back({element->id, x, kCapabilityTop + kRowHeight * static_cast<double>(j++)});
        }
    }
    // Without any root every application shares one column at x 0, as in a map with one root.
    std::vector<std::size_t> stacked(std::max<std::size_t>(roots.size(), 1), 0);
    for (const auto& element : model.elements) {
        if (element->kind != ElementKind::application) continue;
        // Column 0 is also the fallback for an application with no outgoing relationship, or one
        // whose target leads to no listed root.
        std::size_t k = 0;
        // Only the first relationship leaving the application, in model order, decides its column.
        auto first = std::ranges::find(model.relationships, element->id,
                                       [](const auto& r) -> const std::string& { return r->source; });
        if (first != model.relationships.end()) {
            const std::string_view capability = (*first)->target;
            const auto chain = model::ancestor_ids(model, capability);
            // The last ancestor is taken as the top of the chain; a target without ancestors is
            // its own root.
            const std::string_view root = chain.empty() ? capability : chain.back();
            if (auto at = std::ranges::find(roots, root); at != roots.end()) {
                k = static_cast<std::size_t>(at - roots.begin());
            }
        }
        // The counter of the column rises after use, so the third application under the second
        // root lands at x 300, y 740.
        places.push_back({element->id, kColumnWidth * static_cast<double>(k),
                          kApplicationTop + kRowHeight * static_cast<double>(stacked[k]++)});
    }
    return places;
}

} // namespace quav::core::sample
