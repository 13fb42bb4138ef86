// A DBML document (the notation of dbdiagram.io) read with fixed patterns rather than a grammar:
// Table blocks with their columns, keys, notes and inline references, Ref lines and Ref blocks.
// Keywords are read in any letter case; names may be quoted with blanks inside; "//" starts a
// comment only outside quoted texts. Everything else (enums, projects, groups) is passed over.
#pragma once

#include "core/schema/schema_records.hpp"

#include <map>
#include <string>
#include <string_view>

namespace quav::core::schema {

[[nodiscard]] SchemaImport read_dbml(std::string_view text);

// From end is the many side: "<" exchanges the ends; "-" is "1:1", "<>" "n:n", else "n:1".
[[nodiscard]] SchemaRef make_dbml_ref(std::string table_a, std::string column_a, std::string_view op,
                                      std::string table_b, std::string column_b);

using AliasMap = std::map<std::string, std::string, std::less<>>;
[[nodiscard]] std::string resolve_table_alias(const AliasMap& aliases, std::string_view written);

} // namespace quav::core::schema
