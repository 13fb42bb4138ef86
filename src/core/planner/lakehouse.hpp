// Recognising the elements of a Databricks lakehouse, for the reference-architecture planner:
// catalogs, schemas, lakes, datasets and tables that live in Unity Catalog (ids "uc:..."),
// mention a lakehouse technology, or sit under such an element; and elements linked to them,
// directly or through one pipeline. The planner builds the context once per plan.
#pragma once

#include "core/edit/captions.hpp"
#include "core/model/element.hpp"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::planner {

struct LakehouseContext {
    edit::ElementsById elements;                                               // the elements in scope
    std::unordered_map<std::string_view, std::string_view> parents;            // element id to parent id
    std::unordered_map<std::string_view, std::vector<std::string_view>> links; // id to linked ids
    edit::IdSet lakehouse; // the ids for which is_lakehouse_element holds
};

[[nodiscard]] bool is_lakehouse_element(const LakehouseContext& context, const model::Element& element);

// Linked directly to an element of the lakehouse set.
[[nodiscard]] bool linked_to_lakehouse(const LakehouseContext& context, std::string_view id);

// Linked to the lakehouse directly, or through one linked pipeline that is (pipelines are
// followed one step only).
[[nodiscard]] bool linked_to_lakehouse_via_pipeline(const LakehouseContext& context, std::string_view id);

} // namespace quav::core::planner
