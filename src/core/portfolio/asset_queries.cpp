/*
 * Answers who owns an element and which of its properties are run, use and cost facts. Both
 * functions only read their arguments and return copies.
 */
#include "core/portfolio/asset_queries.hpp"

#include "core/model/ancestry.hpp"
#include "core/model/shared_property_keys.hpp"

namespace quav::core::portfolio {

std::string inherited_owner(const OwnersMap& owners, const model::Model& model, const model::Element& element) {
    if (const auto own = owners.find(element.id); own != owners.end()) return own->second;
    // The walk goes from the nearest ancestor outwards, so a schema's entry hides its catalog's.
    for (const auto ancestor : model::ancestor_ids(model, element.id))
        if (const auto found = owners.find(ancestor); found != owners.end()) return found->second;
    if (const auto property = element.properties.find(model::kOwner); property != element.properties.end())
        return property->second;
    return {};
}

std::vector<std::pair<std::string, std::string>> asset_facts(const model::Element& element) {
    std::vector<std::pair<std::string, std::string>> facts;
    for (const auto& [key, value] : element.properties) {
        // The dot is part of each prefix, which keeps out "health" and "costs.x".
        if (key.starts_with("health.") || key.starts_with("usage.") || key.starts_with("cost."))
            facts.emplace_back(key, value);
    }
    return facts;
}

} // namespace quav::core::portfolio
