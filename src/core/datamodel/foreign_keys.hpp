// Foreign keys found by naming: a column "customer_id" in one table points at a table named
// "customer", "customers", "customeres", "dim_customer" or "dim_customers". Imported schemas
// rarely declare their keys, so this is how a star or snowflake schema gets its lines.
//
// Each link becomes (or joins) one references relationship per pair of tables, listing its
// column pairs in the property "columns" ("from>to" pieces joined by ",") and marked
// "inferred" = "naming convention"; the columns on both ends get their "fk" and "pk" marks when
// they have no key yet. Running it again adds nothing that is already there.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace quav::core::datamodel {

// The mark this pass puts on the lines it makes, under the property "inferred".
inline constexpr std::string_view kInferredByNaming = "naming convention";

// Links the tables of the whole model, or only those with a node on `view`. Returns the number
// of relationships created (pairs added to existing lines and key marks do not count). Fails
// with NotFound "view '{id}'" before changing anything when `view` names no view.
[[nodiscard]] model::CoreResult<std::size_t> infer_foreign_keys(model::Model& model,
                                                                std::optional<std::string_view> view);

} // namespace quav::core::datamodel
