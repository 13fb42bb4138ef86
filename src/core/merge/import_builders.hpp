// The chains of containers every reader files a table under, so that a table named by a BI
// source, a catalog and a warehouse scan lands on one element: catalog, schema and table of the
// Databricks catalog; host, database, schema and table of a database server.
#pragma once

#include "core/merge/import_accumulator.hpp"
#include "core/model/element.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::core::merge {

// Catalog, schema and table of "catalog.schema.table" (backticks gone, lower-cased); the table's
// id, or none unless the name has exactly three parts.
std::optional<std::string> add_uc_schema(ImportAccumulator& accumulator, std::string_view full_name,
                                         std::string_view technology);

// Host, database, schema and table, each added unless present; the table's id. None for an
// empty server: a table on no known server cannot be told from another one.
std::optional<std::string> ensure_sql_object(ImportAccumulator& accumulator, std::string_view server,
                                             model::ElementKind host_kind, std::string_view database,
                                             std::string_view schema, std::string_view object,
                                             std::string_view technology);

// Lower-case ASCII letters and digits; every other run of characters one "-", none at the ends.
[[nodiscard]] std::string slug(std::string_view text);

[[nodiscard]] std::string_view element_kind_name(model::ElementKind kind);
[[nodiscard]] std::string rel_kind_name(vocabulary::RelKind kind);

} // namespace quav::core::merge
