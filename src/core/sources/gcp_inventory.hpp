// Cloud Asset Inventory search results for one Google Cloud project turned into elements: the
// asset types a data architect draws, under one element per location, and BigQuery tables filed
// under the same server, database and schema chain as every other BigQuery reader's.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/element.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::sources {

// The kind and technology of a recognised asset type ("storage.googleapis.com/Bucket").
[[nodiscard]] std::optional<std::pair<model::ElementKind, std::string_view>>
gcp_asset_service(std::string_view asset_type);

// Never fails; assets of types without a row are passed over.
[[nodiscard]] merge::ImportResult map_gcp_assets(const std::vector<base::json::Value>& assets);

} // namespace quav::core::sources
