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
// The same, letting go of each block of rows as soon as its stage has read it, so a large
// account's rows and the model made of them are not held whole at once. The account, usage days
// and warnings stay; every block of rows is left empty.
[[nodiscard]] merge::ImportResult map_snowflake_metadata(SnowflakeMetadata&& metadata);

} // namespace quav::core::snowflake
