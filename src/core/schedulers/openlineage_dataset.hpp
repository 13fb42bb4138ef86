// The element a lineage-style dataset names: "namespace" (scheme://host/...) and "name" read as a
// Unity Catalog table, a table on a SQL server or warehouse, a Kafka topic, or else a path. Every
// reader that meets such pairs (lineage events, schedulers) files datasets here, so one table
// named by two of them is one element.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_accumulator.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schedulers {

// The host a bare Snowflake account name is completed with.
inline constexpr std::string_view kSnowflakeDomain = "snowflakecomputing.com";

// One column per field of a schema facet's "fields" array, in order (name, type and
// description, each text or empty); nothing for another value.
[[nodiscard]] std::vector<model::Column> schema_field_columns(const base::json::Value& fields);

// The dataset's id, its element added when new (with the schema facet's columns when it has
// none yet); none when the object has no non-empty "name".
[[nodiscard]] std::optional<std::string> openlineage_dataset_platform(merge::ImportAccumulator& accumulator,
                                                                      const base::json::Value& dataset);

} // namespace quav::core::schedulers
