// Tables out of one parsed JSON or YAML value: JSON Schema and OpenAPI definitions ("$defs",
// "definitions", "components"/"schemas"), a root object schema, table lists ("tables", or the
// root array), an object of tables when its members look like columns, and reference lists
// ("refs" or "relationships"). Objects are walked in the value's key order (byte order).
#pragma once

#include "base/json/value.hpp"
#include "core/schema/schema_records.hpp"

namespace quav::core::schema {

[[nodiscard]] SchemaImport read_json_schema(const base::json::Value& root);

} // namespace quav::core::schema
