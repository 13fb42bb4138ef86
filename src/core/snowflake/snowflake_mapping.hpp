// A Snowflake scan's record turned into the import the merge takes: the account, its databases,
// schemas, tables and views with ordered columns, keys and stable ids; procedures, tasks and
// dynamic tables with schedules and run health; lineage from code, declared dependencies and
// observed access history; usage; one data-model view per database and one lineage view. One
// synchronous pass, stage after stage, each seeing what the stages before it made. It never
// fails: missing headers, short rows and NULLs read as empty texts.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/snowflake/snowflake_metadata.hpp"

namespace quav::core::snowflake {

[[nodiscard]] merge::ImportResult map_snowflake_metadata(const SnowflakeMetadata& metadata);

} // namespace quav::core::snowflake
