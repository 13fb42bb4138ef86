/*
 * Decides whether an element belongs to a lakehouse and whether an id is linked to one.
 * is_lakehouse_element reads only the elements and parents of the context, so its results can fill
 * the lakehouse set. The two link functions read that set and find nothing while it is empty.
 */
#include "core/planner/lakehouse.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <array>

namespace quav::core::planner {

namespace {

using vocabulary::ElementKind;

constexpr std::array<std::string_view, 5> kLakehouseWords = {"delta", "unity catalog", "lakehouse", "iceberg",
                                                             "databricks"};

// This gate comes before the other tests, so a database named "Databricks SQL" fails whatever its
// name says.
bool lakehouse_kind(ElementKind kind) {
    return kind == ElementKind::catalog || kind == ElementKind::schema || kind == ElementKind::data_lake ||
           kind == ElementKind::dataset || kind == ElementKind::table;
}

bool in_unity_catalog(std::string_view id) { return id.starts_with("uc:"); }

} // namespace

bool is_lakehouse_element(const LakehouseContext& context, const model::Element& element) {
    if (!lakehouse_kind(element.kind)) return false;
    if (in_unity_catalog(element.id)) return true;
    // The blank keeps the two fields apart, yet a match may span it: name "Unity" with technology
    // "Catalog" contains "unity catalog".
    const std::string text = base::to_lower(fmt::format("{} {}", element.name, element.technology));
    for (std::string_view word : kLakehouseWords) {
        if (text.find(word) != std::string::npos) return true;
    }
    // Up the parent chain, stopping at the top or at an id met before (a nesting cycle).
    edit::IdSet seen{element.id};
    for (auto parent = context.parents.find(element.id); parent != context.parents.end();
         parent = context.parents.find(parent->second)) {
        std::string_view ancestor = parent->second;
        if (!seen.insert(ancestor).second) break;
        if (in_unity_catalog(ancestor)) return true;
        // An ancestor missing from the elements does not end the walk, since the parent map may
        // still lead further up.
        auto found = context.elements.find(ancestor);
        if (found != context.elements.end() && found->second->kind == ElementKind::data_lake) return true;
    }
    return false;
}

bool linked_to_lakehouse(const LakehouseContext& context, std::string_view id) {
    auto linked = context.links.find(id);
    if (linked == context.links.end()) return false;
    for (std::string_view other : linked->second) {
        if (context.lakehouse.contains(other)) return true;
    }
    return false;
}

bool linked_to_lakehouse_via_pipeline(const LakehouseContext& context, std::string_view id) {
    auto linked = context.links.find(id);
    if (linked == context.links.end()) return false;
    for (std::string_view other : linked->second) {
        if (context.lakehouse.contains(other)) return true;
        auto element = context.elements.find(other);
        // Asking linked_to_lakehouse here, not this function again, keeps the search to one
        // pipeline and lets it end when links form a cycle.
        if (element != context.elements.end() && element->second->kind == ElementKind::pipeline &&
            linked_to_lakehouse(context, other)) {
            return true;
        }
    }
    return false;
}

} // namespace quav::core::planner
