// Room core/datamodel, data modelling: logical and physical models derived from each other,
// foreign keys found by naming, the naming standard applied, DDL, and the columns it keeps.
//
// Deriving one data model from another: logical entities from tables (the business view of
// imported or drawn data) and physical tables from entities (what one database would hold),
// each tied to its source by an "implements" line from table to entity. Both run again safely:
// a second run maps what is already derived and adds only what is missing, plus one more view.
#pragma once

#include "core/datamodel/sql_dialect.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/model/view_filling.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::datamodel {

// An entity per given table or dataset that implements none yet (prefix dropped, cased in the
// entities style or title, business columns only with logical types), the references among the
// given tables as references among their entities (with "cardinality" only), and a new view
// "Logical model" placed like `view` or laid out. Other kinds are skipped. Returns the view's
// id; a missing element or view is NotFound and leaves the model as it was.
[[nodiscard]] model::CoreResult<std::string> derive_logical_model(model::Model& model,
                                                                  std::span<const std::string> tables,
                                                                  std::optional<std::string_view> view,
                                                                  const model::AutoLayout& layout);

// A table per given entity (or the missing columns on the table that implements it), with the
// dialect's types and a key column where the entity has none; each references line between the
// given entities becomes a foreign-key column and one references line between the tables,
// carrying "columns" = "{fk}>{key}". A self-reference, or a second line to the same table, names
// its column from the line's label (manager gives manager_id), else "parent_" and the key.
// Returns the id of the new view "Physical model ({dialect label})".
[[nodiscard]] model::CoreResult<std::string> derive_physical_model(model::Model& model,
                                                                   std::span<const std::string> entities,
                                                                   SqlDialect dialect,
                                                                   std::optional<std::string_view> view,
                                                                   const model::AutoLayout& layout);

} // namespace quav::core::datamodel
