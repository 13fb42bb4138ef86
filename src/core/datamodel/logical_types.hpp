// The ten platform-neutral types of entity attributes, and the two ways between them and the
// column types of real platforms: reading what an imported type stands for, and writing a
// logical type for one SQL dialect.
#pragma once

#include "core/datamodel/sql_dialect.hpp"

#include <array>
#include <string>
#include <string_view>

namespace quav::core::datamodel {

inline constexpr std::array<std::string_view, 10> kLogicalTypes{
    "text", "integer", "decimal", "money", "date", "datetime", "boolean", "identifier", "binary", "json",
};

// One of kLogicalTypes for any type text: NUMBER(38,0) is integer, NUMBER(10,2) decimal,
// timestamp with time zone datetime, array<string> json, and anything unknown text.
[[nodiscard]] std::string_view infer_logical_type(std::string_view type);

// The dialect's column type for a logical type (any letter case, blanks around allowed; empty
// counts as text); any other text comes back trimmed, so a physical type passes through.
[[nodiscard]] std::string map_logical_type(std::string_view type, SqlDialect dialect);

// PostgreSQL's spelling of a SQL Server or MySQL column type it has under another name or lacks
// (nvarchar(25) is varchar(25), uniqueidentifier uuid, tinyint smallint); any other type comes
// back as it is.
[[nodiscard]] std::string postgres_spelling(std::string_view type);

// MySQL's spelling of a SQL Server or PostgreSQL column type it has under another name or lacks
// (varbinary(max) is longblob, uniqueidentifier char(36), datetime2(3) datetime(3)).
[[nodiscard]] std::string my_sql_spelling(std::string_view type);

} // namespace quav::core::datamodel
