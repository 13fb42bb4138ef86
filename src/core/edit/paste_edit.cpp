// The paste branch of apply_edit: copied elements come back under fresh ids, with the lines
// between them and their places on a view. Copies never bring identity keys, the source that
// delivered the original, or the "stale" mark of a re-synced import: the copy is a new thing.
#include "core/edit/branches.hpp"

#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::edit::branch {

namespace {

using model::CoreError;
using model::Element;

// A name and a parent, as one key: two elements clash when both are equal.
std::string sibling_key(const std::optional<std::string>& parent, std::string_view name) {
    std::string key;
    if (parent) {
        key.push_back('p');
        key += *parent;
    } else {
        key.push_back('-');
    }
    key.push_back('\0');
    key += name;
    return key;
}

void drop_import_marks(Element& element) {
    auto& properties = element.properties;
    for (auto entry = properties.begin(); entry != properties.end();) {
        if (entry->first.starts_with(model::kIdentityPrefix) || entry->first == model::kSource)
            entry = properties.erase(entry);
        else ++entry;
    }
    std::erase(element.tags, std::string("stale"));
}

// Walks up from each pasted element; when the walk meets an id a second time the pasted
// element was made part of a containment loop, and it lets go of its parent.
void break_containment_loops(Model& model, const std::vector<std::string>& created) {
    std::unordered_map<std::string_view, std::size_t> positions;
    for (std::size_t i = model.elements.size(); i-- > 0;) positions[model.elements[i]->id] = i;
    auto find = [&](std::string_view id) -> const Element* {
        auto found = positions.find(id);
        return found == positions.end() ? nullptr : model.elements[found->second].get();
    };
    // The index holds views into the records' ids; a record replaced below stays alive here so
    // that those views stay valid.
    std::vector<model::Shared<Element>> replaced;
    for (const auto& id : created) {
        const Element* start = find(id);
        if (start == nullptr || !start->parent) continue;
        std::unordered_set<std::string_view> seen{id};
        const Element* current = start;
        while (current != nullptr && current->parent) {
            std::string_view parent = *current->parent;
            if (!seen.insert(parent).second) {
                auto& slot = model.elements[positions.at(id)];
                replaced.push_back(slot);
                model::edit(slot, [](Element& element) { element.parent.reset(); });
                break;
            }
            current = find(parent);
        }
    }
}

} // namespace

CoreResult<EditOutcome> paste(Model& model, Op::Paste op) {
    if (op.view && model::find_view(model, *op.view) == nullptr) {
        return std::unexpected(CoreError::not_found(fmt::format("view '{}'", *op.view)));
    }

    std::unordered_set<std::string> seen_ids;
    std::erase_if(op.elements, [&](const Element& element) { return !seen_ids.insert(element.id).second; });

    std::map<std::string, std::string, std::less<>> fresh_ids;
    for (const auto& element : op.elements) fresh_ids.emplace(element.id, model::new_element_id(model, element.kind));

    std::unordered_set<std::string_view> model_ids;
    std::unordered_set<std::string> siblings;
    for (const auto& element : model.elements) {
        model_ids.insert(element->id);
        siblings.insert(sibling_key(element->parent, element->name));
    }

    std::vector<std::string> created;
    created.reserve(op.elements.size());
    for (auto& element : op.elements) {
        if (element.parent) {
            if (auto mapped = fresh_ids.find(*element.parent); mapped != fresh_ids.end()) {
                element.parent = mapped->second;
            } else if (!model_ids.contains(*element.parent)) {
                element.parent.reset();
            }
        }
        if (siblings.contains(sibling_key(element.parent, element.name))) {
            element.name = fmt::format("{} (copy)", element.name);
        }
        drop_import_marks(element);
        element.id = fresh_ids.find(element.id)->second;
        siblings.insert(sibling_key(element.parent, element.name));
        created.push_back(element.id);
        model.elements.push_back(model::share(std::move(element)));
        model_ids.insert(model.elements.back()->id);
    }

    break_containment_loops(model, created);

    for (auto& line : op.relationships) {
        auto source = fresh_ids.find(line.source);
        auto target = fresh_ids.find(line.target);
        if (source == fresh_ids.end() || target == fresh_ids.end()) continue;
        if (source->second == target->second) continue;
        line.source = source->second;
        line.target = target->second;
        line.id = model::new_id(model, "rel");
        model.relationships.push_back(model::share(std::move(line)));
    }

    if (op.view) {
        auto index = model::view_index(model, *op.view);
        if (!index) return std::unexpected(CoreError::not_found(fmt::format("view '{}'", *op.view)));
        std::vector<model::Node> placed;
        std::unordered_set<std::string_view> shown;
        for (const auto& node : model.views[*index]->nodes) shown.insert(node.element);
        for (const auto& node : op.nodes) {
            auto fresh = fresh_ids.find(node.element);
            if (fresh == fresh_ids.end() || shown.contains(fresh->second)) continue;
            shown.insert(fresh->second);
            placed.push_back(model::place_node(fresh->second, node.x, node.y, node.w, node.h));
        }
        if (!placed.empty()) {
            model::edit(model.views[*index],
                        [&](model::View& view) { view.nodes.insert(view.nodes.end(), placed.begin(), placed.end()); });
        }
    }

    if (created.empty()) return EditOutcome{};
    std::string joined;
    for (const auto& id : created) {
        if (!joined.empty()) joined.push_back(',');
        joined += id;
    }
    return EditOutcome{std::move(joined)};
}

} // namespace quav::core::edit::branch
