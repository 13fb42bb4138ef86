// Look-ups by id. The model keeps no index: each look-up scans its list in order, so when two
// records share an id the first one is found. The pointers returned point into the model's
// shared records and stay valid while the model (or any copy) holds those records.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace quav::core::model {

[[nodiscard]] const Element* find_element(const Model& model, std::string_view id);
[[nodiscard]] const Relationship* find_relationship(const Model& model, std::string_view id);
[[nodiscard]] const View* find_view(const Model& model, std::string_view id);

// Positions in the lists, for the copy-on-write edits.
[[nodiscard]] std::optional<std::size_t> element_index(const Model& model, std::string_view id);
[[nodiscard]] std::optional<std::size_t> relationship_index(const Model& model, std::string_view id);
[[nodiscard]] std::optional<std::size_t> view_index(const Model& model, std::string_view id);

// As find_*, failing with NotFound for "element '{id}'", "relationship '{id}'", "view '{id}'".
[[nodiscard]] CoreResult<const Element*> element_or_error(const Model& model, std::string_view id);
[[nodiscard]] CoreResult<const Relationship*> relationship_or_error(const Model& model, std::string_view id);
[[nodiscard]] CoreResult<const View*> view_or_error(const Model& model, std::string_view id);

} // namespace quav::core::model
