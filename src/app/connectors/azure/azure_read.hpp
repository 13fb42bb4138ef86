// Reads one Azure estate for the command `azure_scan`: what exists (Resource Graph), the
// endpoints web apps' settings point at (only those: the settings' texts are wiped as soon as the
// endpoint scanner has read them), the pipelines, datasets, linked services and triggers of every
// Data Factory and Synapse workspace, and who called whom according to Application Insights.
// One request at a time; only a failed sign-in or a failed resource listing ends the scan, every
// other failure becomes a warning.
#pragma once

#include "app/connectors/azure/azure_client.hpp"
#include "core/azure/azure_estate.hpp"
#include "core/azure/azure_options.hpp"

#include <functional>
#include <string>

namespace quav::app::connectors::azure {

using Progress = std::function<void(const std::string&)>;

[[nodiscard]] CoreResult<core::azure::AzureEstateScan> scan_azure(const core::azure::AzureOptions& options,
                                                                  const Progress& progress);

// The Resources and ResourceContainers queries, with the resource-group filter in place.
[[nodiscard]] std::string resources_query(const std::vector<std::string>& resource_groups);
[[nodiscard]] std::string resource_groups_query(const std::vector<std::string>& resource_groups);

} // namespace quav::app::connectors::azure
