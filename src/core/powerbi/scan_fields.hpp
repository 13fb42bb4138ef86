// The small readers the Power BI mapping reads a scanner result through: a table's columns and
// measures as model columns, the durations, start times and finished runs of a refresh history,
// the workspaces and data sources of several scanner results folded into one, and the rule by
// which a view takes in the outside elements that feed it. All read JSON leniently: a member
// that is missing or of another type counts as empty, and nothing here fails.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/model/column.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::powerbi {

// A measure becomes a column of type "measure" described by its expression's first 300
// characters; the arrays are read one after the other.
[[nodiscard]] std::vector<model::Column> powerbi_measure_columns(std::span<const base::json::Value> measure_lists);
[[nodiscard]] std::vector<model::Column> powerbi_table_columns(const base::json::Value& columns);

// Minutes from "startTime" to "endTime" of each record where both read and the end is not
// before the start.
[[nodiscard]] std::vector<double> refresh_minutes(std::span<const base::json::Value* const> records);
// Seconds since 1970 of each readable "startTime", the arrays read in order.
[[nodiscard]] std::vector<std::int64_t> refresh_start_times(std::span<const base::json::Value> histories);
// The records whose status word is not RUNNING, in order.
[[nodiscard]] std::vector<const base::json::Value*> finished_refreshes(const base::json::Value& history);

using IdPair = std::pair<std::string_view, std::string_view>;
// (source, target) of every data_flow relationship, in the accumulator's key order; they view the
// accumulator's own ids, so they hold until its relationships change.
[[nodiscard]] std::vector<IdPair> data_flow_pairs(const merge::ImportAccumulator& accumulator);

// The members of every result's "workspaces" ("datasourceInstances") array, in order.
[[nodiscard]] std::vector<base::json::Value> scan_result_workspaces(std::span<const base::json::Value> results);
[[nodiscard]] std::vector<base::json::Value>
scan_result_datasource_instances(std::span<const base::json::Value> results);

using ViewIds = std::set<std::string, std::less<>>;
// The far end of a (far, near) pair joins a view that holds the near end, unless it is already
// there or is an element of the Power BI import itself ("pbi:").
[[nodiscard]] bool outside_end_joins_view(const ViewIds& view_ids, const IdPair& far_near);

} // namespace quav::core::powerbi
