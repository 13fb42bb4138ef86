// The physical tables of the model (datasets and tables) as DBML text: one Table block per table
// with its columns, then one Ref line per "references" relationship between two written tables.
// Given a view, only the tables placed on it. The text is checked against a real DBML parser in
// the tests, so every name and note is written in a form that parser accepts.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::core::schema {

// Fails with "view '{}' not found" when a view id is given and no view has it; a model or view
// without tables gives the empty text.
[[nodiscard]] model::CoreResult<std::string> export_dbml(const model::Model& model,
                                                         std::optional<std::string_view> view_id);

} // namespace quav::core::schema
