// What the system tables do not tell about jobs, read from the workspace's REST interface for a
// live sync: every job with its tasks, the Lakeflow pipelines with their continuous flag, and the
// source of the notebooks and files the jobs run, followed breadth first through the notebooks
// each one starts, each path read once.
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"
#include "core/databricks/catalog_mapping.hpp"
#include "core/databricks/options.hpp"

#include <functional>
#include <string_view>

namespace quav::app::connectors::databricks {

// Where the stage's progress texts go ("dbx-progress" in a sync).
using JobsProgress = std::function<void(std::string_view)>;

// Only a failed job listing fails the stage; every other read that fails becomes one of the
// stage's warnings and the stage goes on. At most `max_code_files` of the options are exported.
[[nodiscard]] CoreResult<core::databricks::JobsData>
read_jobs_stage(const DbxClient& client, const JobsProgress& progress, const core::databricks::SyncOptions& options);

} // namespace quav::app::connectors::databricks
