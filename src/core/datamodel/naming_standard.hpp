// Enforcing the model's naming standard: the chosen tables and entities and their columns are
// renamed to the standard's case styles and key names, and every text that names those columns
// (foreign-key pairs, column lineage, a column's earlier names) follows. Only names change.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <span>
#include <string>

namespace quav::core::datamodel {

// Renames the tables and entities among `elements` (other kinds are skipped) and returns the
// number of names changed as decimal text. A column is left alone (a measure, or when its new
// name is taken by another column's old name or by a name given earlier in this pass).
// NotFound for an id that names no element, with the model as it was.
[[nodiscard]] model::CoreResult<std::string> apply_naming_standard(model::Model& model,
                                                                   std::span<const std::string> elements);

} // namespace quav::core::datamodel
