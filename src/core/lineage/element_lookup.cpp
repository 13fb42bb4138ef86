/*
 * Indexes the model's elements by id in one hash table and climbs parent links through it. The
 * table points into the model, which must outlive the lookup and keep its elements in place.
 */
#include "core/lineage/element_lookup.hpp"

#include <algorithm>

namespace quav::core::lineage {

ElementLookup::ElementLookup(const model::Model& model) {
    by_id_.reserve(model.elements.size());
    for (const auto& element : model.elements) by_id_.try_emplace(element->id, element.get());
}

const model::Element* ElementLookup::find(std::string_view id) const {
    const auto found = by_id_.find(id);
    return found == by_id_.end() ? nullptr : found->second;
}

std::vector<std::string_view> ElementLookup::ancestors(std::string_view id) const {
    std::vector<std::string_view> chain;
    const model::Element* current = find(id);
    if (current == nullptr) return chain;
    // The starting id counts as seen, so parent cycles end: with A under B and B under A, the
    // chain of A is just B.
    auto seen = [&](std::string_view candidate) {
        return candidate == id || std::find(chain.begin(), chain.end(), candidate) != chain.end();
    };
    while (current->parent) {
        const std::string_view parent = *current->parent;
        if (seen(parent)) break;
        chain.push_back(parent);
        current = find(parent);
        if (current == nullptr) break;
    }
    return chain;
}

} // namespace quav::core::lineage
