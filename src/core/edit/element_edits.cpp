// The element branches of apply_edit: add, update and delete.
#include "core/edit/branches.hpp"

#include "base/try.hpp"
#include "core/edit/renamed_views.hpp"
#include "core/edit/white_space.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"
#include "core/model/node.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/record_edit.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::edit::branch {

namespace {

using model::CoreError;
using model::Element;

const std::string_view kLineageKeys[] = {model::kLineageInputs, model::kLineageOutputs};

void apply_patch(Element& element, ElementPatch patch) {
    if (patch.name) {
        if (auto name = trimmed_or_none(*patch.name)) element.name = std::move(*name);
    }
    if (patch.kind) element.kind = *patch.kind; // the id keeps its prefix
    if (patch.description) element.description = std::string(trim_white_space(*patch.description));
    if (patch.technology) element.technology = std::string(trim_white_space(*patch.technology));
    if (patch.icon) element.icon = std::string(trim_white_space(*patch.icon));
    if (patch.parent) element.parent = trimmed_or_none(*patch.parent);
    if (patch.tags) element.tags = clean_patch_tags(*patch.tags);
    if (patch.columns) element.columns = clean_patch_columns(std::move(*patch.columns));
    if (patch.properties) {
        // Visited in key order, so of two keys that trim to the same text the one whose untrimmed
        // key sorts last is written last and wins.
        base::json::TextMap properties;
        for (const auto& [key, value] : *patch.properties) {
            std::string_view trimmed_key = trim_white_space(key);
            if (trimmed_key.empty()) continue;
            properties.insert_or_assign(std::string(trimmed_key), std::string(trim_white_space(value)));
        }
        element.properties = std::move(properties);
    }
}

// The list without the item naming `id`, each item trimmed and joined by bare commas; none when
// no item names it, so values that do not mention the deleted element stay byte for byte.
std::optional<std::string> without_item(std::string_view list, std::string_view id) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = list.find(',', start);
        items.push_back(trim_white_space(list.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (std::find(items.begin(), items.end(), id) == items.end()) return std::nullopt;
    std::string out;
    bool first = true;
    for (std::string_view item : items) {
        if (item == id) continue;
        if (!first) out.push_back(',');
        out.append(item);
        first = false;
    }
    return out;
}

} // namespace

CoreResult<EditOutcome> add_element(Model& model, Op::AddElement op) {
    std::string name = trimmed_or_none(op.name).value_or(std::string(vocabulary::element_kind_label(op.kind)));
    if (op.parent) TRY(model::element_or_error(model, *op.parent));
    std::optional<std::size_t> view;
    if (op.view) {
        view = model::view_index(model, *op.view);
        if (!view) return std::unexpected(CoreError::not_found(fmt::format("view '{}'", *op.view)));
    }
    std::string id = model::new_element_id(model, op.kind);
    Element element = model::new_element(id, op.kind, std::move(name));
    element.parent = std::move(op.parent); // untrimmed: it was looked up as given
    model.elements.push_back(model::share(std::move(element)));
    if (view) {
        model::edit(model.views[*view], [&](model::View& v) { v.nodes.push_back(model::place_node(id, op.x, op.y)); });
    }
    if (op.patch) TRY(update_element(model, Op::UpdateElement{id, std::move(*op.patch)}));
    return EditOutcome{std::move(id)};
}

CoreResult<EditOutcome> update_element(Model& model, Op::UpdateElement op) {
    // The parent is stored trimmed, so the trimmed text is the one looked up and checked for a
    // nesting cycle; a blank parent makes the element top-level and needs no check.
    if (op.patch.parent) {
        if (auto parent = trimmed_or_none(*op.patch.parent)) {
            TRY(model::element_or_error(model, *parent));
            if (*parent == op.id || model::is_ancestor_of(model, op.id, *parent)) {
                return std::unexpected(CoreError::invalid("an element cannot be nested inside itself"));
            }
        }
    }
    auto index = model::element_index(model, op.id);
    if (!index) return std::unexpected(CoreError::not_found(fmt::format("element '{}'", op.id)));
    const std::string old_name = model.elements[*index]->name;
    model::edit(model.elements[*index], [&](Element& element) { apply_patch(element, std::move(op.patch)); });
    follow_renamed_element(model, op.id, old_name, model.elements[*index]->name);
    return EditOutcome{};
}

CoreResult<EditOutcome> delete_element(Model& model, Op::DeleteElement op) {
    const auto index = model::element_index(model, op.id);
    if (!index) return std::unexpected(CoreError::not_found(fmt::format("element '{}'", op.id)));
    // Children move up one level. An element that was its own parent has no level above it:
    // its children become top-level rather than point at the id that is going away.
    std::optional<std::string> parent = model.elements[*index]->parent;
    if (parent == op.id) parent.reset();

    // An id two elements hold (a file edited by hand, which validation names) deletes the first,
    // as an update changes the first: the lines, nodes and children that name the id are the
    // other one's as much, and stay with it.
    model.elements.erase(model.elements.begin() + static_cast<std::ptrdiff_t>(*index));
    if (model::find_element(model, op.id) != nullptr) return EditOutcome{};
    for (auto& slot : model.elements) {
        if (slot->parent && *slot->parent == op.id) model::edit(slot, [&](Element& child) { child.parent = parent; });
    }

    std::erase_if(model.relationships,
                  [&](const auto& line) { return line->source == op.id || line->target == op.id; });
    for (auto& slot : model.relationships) {
        for (std::string_view key : kLineageKeys) {
            auto value = slot->properties.find(key);
            if (value == slot->properties.end()) continue;
            auto rewritten = without_item(value->second, op.id);
            if (!rewritten) continue;
            model::edit(slot, [&](model::Relationship& line) { line.properties[std::string(key)] = *rewritten; });
        }
    }

    for (auto& slot : model.views) {
        auto shows = [&](const model::Node& node) { return node.element == op.id; };
        if (std::none_of(slot->nodes.begin(), slot->nodes.end(), shows)) continue;
        model::edit(slot, [&](model::View& view) { std::erase_if(view.nodes, shows); });
    }
    // The views' "points.{}" properties of the removed lines stay: only deleting the line itself
    // removes them.
    return EditOutcome{};
}

} // namespace quav::core::edit::branch
