// The machine-learning assets of the connected workspace, read one request at a time: Unity
// Catalog's registered models (all of them, or those of the chosen catalogs), each model's newest
// and aliased versions with their dependencies and MLflow runs, the serving endpoints that serve
// them, and the notebooks that trained them. Nothing here touches the model; one unreadable part
// costs only itself and leaves a warning.
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"
#include "core/databricks/ml_assets.hpp"
#include "core/databricks/options.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace quav::app::connectors::databricks {

using MlProgress = std::function<void(const std::string&)>;

// Every page of a listing up to `cap` items (the first page is always asked for), until a token
// repeats or the shared page cap, whose warning joins `warnings`; a failure drops what was
// gathered.
[[nodiscard]] CoreResult<std::vector<base::json::Value>> list_ml_pages(const DbxClient& client, std::string_view path,
                                                                       const QueryPairs& query,
                                                                       std::string_view items_member, std::size_t cap,
                                                                       std::vector<std::string>& warnings);

// Fails only when the model listing itself fails; progress texts go through `progress`.
[[nodiscard]] CoreResult<core::databricks::MlAssets>
dbx_ml_import(const DbxClient& client, const core::databricks::MlOptions& options, const MlProgress& progress);

} // namespace quav::app::connectors::databricks
