/*
 * Climbs from an element through its parent ids, collecting each until there is no parent, an id
 * repeats or an id names no element. is_ancestor_of searches that chain.
 */
#include "core/model/ancestry.hpp"

#include "core/model/lookup.hpp"

#include <algorithm>

namespace quav::core::model {

std::vector<std::string_view> ancestor_ids(const Model& model, std::string_view id) {
    std::vector<std::string_view> chain;
    const Element* current = find_element(model, id);
    if (current == nullptr) return chain;
    // Chains are short; a linear scan of what was seen beats a hash set here.
    auto seen = [&](std::string_view candidate) {
        // The start id is not in the chain, so it is compared separately; without that, A in B in
        // A would list A itself.
        return candidate == id || std::find(chain.begin(), chain.end(), candidate) != chain.end();
    };
    while (current->parent) {
        std::string_view parent = *current->parent;
        if (seen(parent)) break;
        chain.push_back(parent);
        current = find_element(model, parent);
        if (current == nullptr) break;
    }
    return chain;
}

bool is_ancestor_of(const Model& model, std::string_view a, std::string_view b) {
    auto chain = ancestor_ids(model, b);
    return std::find(chain.begin(), chain.end(), a) != chain.end();
}

} // namespace quav::core::model
