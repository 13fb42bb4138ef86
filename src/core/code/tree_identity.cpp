/*
 * Keeps the ids of two scanned trees apart when their folders share a name.
 * separate_same_named_tree finds the import's package, asks free_tree_slug which slug the model
 * leaves open for this root, and has move_tree_ids rewrite the import only if that slug differs.
 * The model is only read; the changes go to the import that the callback hands back.
 */
#include "core/code/tree_identity.hpp"

#include "core/model/code_property_keys.hpp"
#include "core/model/lookup.hpp"

#include <algorithm>

namespace quav::core::code {
namespace {

constexpr std::string_view kPackagePrefix = "src:";
constexpr std::string_view kViewPrefix = "code-map:";

// Moves the package id itself or an id below it. The "/" after the prefix is what keeps neighbours
// out: with "src:shop" moving to "src:shop-2", "src:shop/app.py" becomes "src:shop-2/app.py" and
// "src:shopping" stays.
void move_id(std::string& id, std::string_view from_package, std::string_view to_package) {
    if (id == from_package) {
        id = to_package;
        return;
    }
    if (id.size() > from_package.size() && id.starts_with(from_package) && id[from_package.size()] == '/') {
        id = std::string(to_package) + id.substr(from_package.size());
    }
}

} // namespace

std::string free_tree_slug(const model::Model& model, std::string_view slug, std::string_view root) {
    const auto free = [&](const std::string& candidate) {
        const model::Element* held = model::find_element(model, std::string(kPackagePrefix) + candidate);
        if (held == nullptr) return true;
        const auto recorded = held->properties.find(model::kCodeRoot);
        // A holder with no recorded root counts as another tree, so its slug is taken.
        return recorded != held->properties.end() && recorded->second == root;
    };
    std::string candidate(slug);
    // The suffix is added to the original slug each time, giving "shop-2" then "shop-3", not
    // "shop-2-3".
    for (std::uint32_t n = 2; !free(candidate); ++n) candidate = std::string(slug) + "-" + std::to_string(n);
    return candidate;
}

// Ids are stored in several places that refer to each other, so parents, line ends, scope ids and
// views move along with the elements; one left behind would point at the old tree.
void move_tree_ids(merge::ImportResult& import, std::string_view from, std::string_view to) {
    const std::string from_package = std::string(kPackagePrefix) + std::string(from);
    const std::string to_package = std::string(kPackagePrefix) + std::string(to);
    for (auto& element : import.elements) {
        move_id(element.id, from_package, to_package);
        if (element.parent) move_id(*element.parent, from_package, to_package);
    }
    merge::rename_line_ends(import.relationships, [&](std::string& id) { move_id(id, from_package, to_package); });
    for (auto& id : import.scope_ids) move_id(id, from_package, to_package);
    for (auto& view : import.views) {
        if (view.id == std::string(kViewPrefix) + std::string(from))
            view.id = std::string(kViewPrefix) + std::string(to);
        for (auto& id : view.element_ids) move_id(id, from_package, to_package);
    }
}

std::string separate_same_named_tree(const model::Model& model, const merge::ImportResult& import,
                                     std::string_view root, const std::function<merge::ImportResult&()>& change) {
    // A remote scan puts its repository's own elements ahead of the package.
    const auto package = std::ranges::find_if(import.elements, [](const model::Element& element) {
        // A package id has no "/" after the prefix: "src:shop" fits, "src:shop/app.py" does not.
        return element.id.starts_with(kPackagePrefix) &&
               element.id.find('/', kPackagePrefix.size()) == std::string::npos;
    });
    // With no package in the import nothing is moved and the returned slug is empty.
    if (package == import.elements.end()) return {};
    // A copy, since move_tree_ids rewrites the very id it was cut from.
    const std::string slug = package->id.substr(kPackagePrefix.size());
    std::string chosen = free_tree_slug(model, slug, root);
    if (chosen != slug) move_tree_ids(change(), slug, chosen);
    return chosen;
}

} // namespace quav::core::code
