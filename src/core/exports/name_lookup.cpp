#include "core/exports/name_lookup.hpp"

namespace quav::core::exports {

NameLookup::NameLookup(const model::Model& model) {
    first_by_id_.reserve(model.elements.size());
    for (const auto& element : model.elements) first_by_id_.try_emplace(element->id, element.get());
}

const model::Element* NameLookup::element(std::string_view id) const {
    const auto found = first_by_id_.find(id);
    return found == first_by_id_.end() ? nullptr : found->second;
}

std::string_view NameLookup::name_of(std::string_view id) const {
    const auto* found = element(id);
    return found != nullptr ? std::string_view(found->name) : id;
}

} // namespace quav::core::exports
