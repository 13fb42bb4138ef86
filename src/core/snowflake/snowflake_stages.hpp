// The stages of `map_snowflake_metadata`, in the order it runs them, over one shared run state.
// Internal to the mapping; the tests reach the stages through the whole mapping.
#pragma once

#include "core/snowflake/snowflake_graph.hpp"
#include "core/snowflake/snowflake_metadata.hpp"

#include <set>
#include <string>
#include <unordered_map>

namespace quav::core::snowflake {

struct MappingRun {
    SnowflakeGraph graph;
    std::set<std::string> database_ids; // the builders' database ids of every database read
    std::set<std::string> lineage_ids;
    std::unordered_map<std::string, std::string> task_index; // upper-cased db.schema.name to id
};

void map_account(MappingRun& run, const SnowflakeMetadata& metadata);
void map_tables(MappingRun& run, const SnowflakeMetadata& metadata);
void map_columns(MappingRun& run, const SnowflakeMetadata& metadata);
void map_stable_ids(MappingRun& run, const SnowflakeMetadata& metadata);
void map_keys(MappingRun& run, const SnowflakeMetadata& metadata);
void map_procedures(MappingRun& run, const SnowflakeMetadata& metadata);
void map_tasks(MappingRun& run, const SnowflakeMetadata& metadata);
void map_task_runs(MappingRun& run, const SnowflakeMetadata& metadata);
void map_dynamic_tables(MappingRun& run, const SnowflakeMetadata& metadata);
void map_object_dependencies(MappingRun& run, const SnowflakeMetadata& metadata);
void map_access_history(MappingRun& run, const SnowflakeMetadata& metadata);
void map_table_usage(MappingRun& run, const SnowflakeMetadata& metadata);

} // namespace quav::core::snowflake
