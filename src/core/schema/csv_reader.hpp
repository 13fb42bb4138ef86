// A data dictionary as delimited text, one row per column of a table (catalogue metadata
// exported from a database, or a spreadsheet), read into tables by their table key. Fields are
// found by their header names; quoting follows RFC 4180 (doubled quotes inside a quoted value,
// line breaks inside quotes), and an apostrophe is plain text.
#pragma once

#include "core/schema/schema_records.hpp"

#include <string_view>

namespace quav::core::schema {

[[nodiscard]] SchemaImport read_csv_schema(std::string_view text);

} // namespace quav::core::schema
