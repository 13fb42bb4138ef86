// Snowflake catalogue results pasted from Snowsight (tab-separated) or exported as CSV, read into
// the record a live scan fills. Grids are told apart by their header names; a grid that none
// of the rules knows becomes a warning. Quoted cells may hold line breaks and empty lines: a
// procedure body pasted whole stays one cell.
#pragma once

#include "core/model/core_error.hpp"
#include "core/snowflake/snowflake_metadata.hpp"

#include <expected>
#include <string_view>

namespace quav::core::snowflake {

inline constexpr std::string_view kNoSnowflakeResults =
    "no Snowflake results recognised; paste INFORMATION_SCHEMA.COLUMNS / TABLES, OBJECT_DEPENDENCIES or "
    "ACCESS_HISTORY results with their header row";

// Fails only when no tables, columns, dependency or access-history grid was recognised.
[[nodiscard]] model::CoreResult<SnowflakeMetadata> parse_snowflake_results_text(std::string_view text,
                                                                                std::string_view account);

} // namespace quav::core::snowflake
