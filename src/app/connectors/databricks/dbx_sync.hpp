// The catalog sync: everything the model needs from one workspace, read in a fixed order of
// steps (tables, columns, tags and masks, table lineage, keys, column lineage, job and pipeline
// names, the jobs stage, health), handed to the Unity Catalog mapping, then given stable ids.
// Steps without which nothing can be built end the sync with an error; every other failure is one
// warning and the sync goes on. Each step says what it does on "dbx-progress".
//
// The per-catalog statements run four at a time on threads of their own (never on the command
// pool, whose workers would otherwise wait on each other); their results join in batch order.
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"
#include "app/connectors/databricks/dbx_rows.hpp"
#include "core/connectors/import_stats.hpp"
#include "core/databricks/catalog_mapping.hpp"
#include "core/databricks/options.hpp"
#include "core/merge/import_result.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app {
class AppHandle;
}

namespace quav::app::connectors::databricks {

// Where progress texts go: "dbx-progress" in the program, a list in tests. Called from any thread.
using DbxProgress = std::function<void(std::string_view)>;
void emit_dbx_progress(AppHandle& app, std::string_view text);

using SyncStats = core::connectors::ImportStats;

// Job definitions, Lakeflow pipelines and the code jobs run, read from the workspace.
using JobsStage = std::function<CoreResult<core::databricks::JobsData>(const DbxClient&, const DbxProgress&,
                                                                       const core::databricks::SyncOptions&)>;

struct SyncSteps {
    // None: the jobs step is left out as if `include_job_code` were off.
    JobsStage jobs_stage;
};

struct FanOutItem {
    std::string label; // the lower-cased catalog name
    std::string sql;
};

inline constexpr std::size_t kStatementsAtOnce = 4;

// Runs the items four at a time and joins their rows in item order; the first failure ends it.
[[nodiscard]] CoreResult<Rows> dbx_fan_out(const DbxClient& client, std::string_view warehouse_id,
                                           std::string_view stage, const DbxProgress& progress,
                                           const std::vector<FanOutItem>& items);

struct SyncOutcome {
    core::merge::ImportResult result;
    SyncStats stats;
};

[[nodiscard]] CoreResult<SyncOutcome> dbx_sync_catalog(const DbxClient& client,
                                                       const core::databricks::SyncOptions& options,
                                                       const DbxProgress& progress, const SyncSteps& steps = {});

} // namespace quav::app::connectors::databricks
