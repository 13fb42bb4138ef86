// What Databricks hands back, read into the shapes the catalog mapping works with: result cells
// and rows from JSON, the lineage and entity-name rows, job definitions; and the mapping's
// bookkeeping (flows, keys, roll-up counts) turned into relationship records.
//
// Two families of names reached this room for the same functions; each function is built once
// and keeps its second name beside it so callers written against either read the same code:
//   first_text_at = first_text_at_paths, entities_with_targets = lineage_writer_entities,
//   entity_names = lineage_entity_names, job_from_json/JobInfo = read_job/DbxJob,
//   lineage_relationships = lineage_flow_relationships (LineageEdge = LineageFlow),
//   key_relationships = foreign_key_relationships, rollup_relationships = derived_flow_relationships,
//   ThroughMap = through_map, KeyMap = key_map, RollupCounts = rollup_counts,
//   ImportRelationship = MappedRelationship; in the mapping's header add_lineage_flow =
//   add_lineage_edge and add_code_flow = add_code_evidence.
//
// Nothing here fails: data that does not fit is skipped or defaulted.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/connectors/query_rows.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/element.hpp"
#include "core/schedule/schedule.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quav::core::databricks {

using connectors::OptionalCells;
using connectors::Rows;
using merge::ImportRelationship;

// null: none; a string: itself; anything else: its compact JSON text (42, true, 1.5).
[[nodiscard]] std::optional<std::string> cell_text(const base::json::Value& cell);
// Each array row through `cell_text`; a row that is not an array is an empty row.
[[nodiscard]] std::vector<OptionalCells> rows_from_data_array(const base::json::Value& data_array);
[[nodiscard]] OptionalCells row_from_object(const base::json::Value& object, const std::vector<std::string>& columns);

// The first dotted path that ends at a non-empty string; empty when none does.
[[nodiscard]] std::string first_text_at(const base::json::Value& value, const std::vector<std::string_view>& paths);
inline std::string first_text_at_paths(const base::json::Value& value, const std::vector<std::string_view>& paths) {
    return first_text_at(value, paths);
}

// (upper-cased entity type, entity id)
using EntityKey = std::pair<std::string, std::string>;
struct EntityKeyHash {
    std::size_t operator()(const EntityKey& key) const noexcept;
};
using EntitySet = std::unordered_set<EntityKey, EntityKeyHash>;
using EntityNames = std::unordered_map<EntityKey, std::string, EntityKeyHash>;

// The entities of lineage rows that have a target: the ones that write.
[[nodiscard]] EntitySet entities_with_targets(const Rows& lineage_rows);
inline EntitySet lineage_writer_entities(const Rows& lineage_rows) { return entities_with_targets(lineage_rows); }
// A later row of the same entity replaces the name.
[[nodiscard]] EntityNames entity_names(const Rows& name_rows);
inline EntityNames lineage_entity_names(const Rows& name_rows) { return entity_names(name_rows); }

struct JobInfo {
    std::string id;
    std::string name = "Job";
    std::vector<std::string> code_paths; // notebooks, Python files and SQL files, in task order
    std::vector<std::string> pipeline_ids;
    std::vector<std::string> run_job_ids;
    std::optional<schedule::Schedule> schedule;
};
using DbxJob = JobInfo;

// One job object of the jobs list; code taken from Git is not a workspace path and is left out
// (a Git notebook with a warning naming the job and the notebook).
[[nodiscard]] JobInfo job_from_json(const base::json::Value& job, std::vector<std::string>& warnings);
inline JobInfo read_job(const base::json::Value& job, std::vector<std::string>& warnings) {
    return job_from_json(job, warnings);
}
// The job's trigger: a Quartz cron schedule, a file-arrival or periodic trigger, or none.
[[nodiscard]] std::optional<schedule::Schedule> job_schedule(const base::json::Value& settings);
[[nodiscard]] std::set<std::string> job_pipeline_ids(const std::vector<JobInfo>& jobs);
// Every code path of every job, job by job; a notebook two jobs run is listed twice.
[[nodiscard]] std::vector<std::string> job_code_paths(const std::vector<JobInfo>& jobs);

struct LineageEdge {
    std::string last_seen;
    std::uint64_t events = 0;
    std::set<std::string> via;
    std::set<std::string> evidence;
    bool from_system_tables = false;
};
using LineageFlow = LineageEdge;

using IdPair = std::pair<std::string, std::string>;
using EdgeMap = std::map<IdPair, LineageEdge>;
// For each element that stands between two tables: the (input, output) pairs it carried.
using ThroughMap = std::map<std::string, std::set<IdPair>>;
// (child table id, referenced table id) to "column>referenced column" texts.
using KeyMap = std::map<IdPair, std::set<std::string>>;
// (upstream container, downstream container) to the number of table flows between them.
using RollupCounts = std::map<IdPair, std::uint64_t>;
using through_map = ThroughMap;
using key_map = KeyMap;
using rollup_counts = RollupCounts;
using MappedRelationship = ImportRelationship;

[[nodiscard]] std::vector<ImportRelationship> lineage_relationships(EdgeMap edges, const ThroughMap& through);
// The same records after those `relationships` holds: a caller that adds more after them
// reserves room for all at once (hundreds of thousands of records on a large workspace).
void append_lineage_relationships(EdgeMap edges, const ThroughMap& through,
                                  std::vector<ImportRelationship>& relationships);
// One flow's record, its ends left for the caller: `inputs` and `outputs`, when given, are the
// joined texts of its "lineage.inputs" and "lineage.outputs", taken from where they lie.
[[nodiscard]] ImportRelationship lineage_record(LineageEdge edge, std::string* inputs, std::string* outputs);
[[nodiscard]] std::vector<ImportRelationship> key_relationships(KeyMap keys);
[[nodiscard]] std::vector<ImportRelationship> rollup_relationships(RollupCounts counts);
inline std::vector<ImportRelationship> lineage_flow_relationships(EdgeMap edges, const ThroughMap& through) {
    return lineage_relationships(std::move(edges), through);
}
inline std::vector<ImportRelationship> foreign_key_relationships(KeyMap keys) {
    return key_relationships(std::move(keys));
}
inline std::vector<ImportRelationship> derived_flow_relationships(RollupCounts counts) {
    return rollup_relationships(std::move(counts));
}

using ElementMap = std::map<std::string, model::Element, std::less<>>;

} // namespace quav::core::databricks
