// Copy-on-write edits of one record of a model, found by id: the record is copied, changed and
// put back, and every other copy of the model keeps the old one. A missing id is the look-up's
// NotFound error and changes nothing.
//
//     TRY(edit_element(model, "app-3", [](Element& e) { e.name = "Billing"; }));
#pragma once

#include "core/model/lookup.hpp"

#include <fmt/format.h>

namespace quav::core::model {

template <class Change>
[[nodiscard]] CoreResult<void> edit_element(Model& model, std::string_view id, Change&& change) {
    auto index = element_index(model, id);
    if (!index) return std::unexpected(CoreError::not_found(fmt::format("element '{}'", id)));
    edit(model.elements[*index], std::forward<Change>(change));
    return {};
}

template <class Change>
[[nodiscard]] CoreResult<void> edit_relationship(Model& model, std::string_view id, Change&& change) {
    auto index = relationship_index(model, id);
    if (!index) return std::unexpected(CoreError::not_found(fmt::format("relationship '{}'", id)));
    edit(model.relationships[*index], std::forward<Change>(change));
    return {};
}

template <class Change>
[[nodiscard]] CoreResult<void> edit_view(Model& model, std::string_view id, Change&& change) {
    auto index = view_index(model, id);
    if (!index) return std::unexpected(CoreError::not_found(fmt::format("view '{}'", id)));
    edit(model.views[*index], std::forward<Change>(change));
    return {};
}

} // namespace quav::core::model
