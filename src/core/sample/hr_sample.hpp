// The HR analytics sample ("hr-vault"): a fictional company's HR reporting platform that takes
// UKG data through Azure Data Factory into a data-lake landing zone, a Databricks lakehouse
// (Bronze, a Data Vault 2.0 raw and business vault, a Gold star schema in the Unity Catalog
// catalog hr_prod) and on to Power BI. It exists to show table and column lineage, hash-key
// references, PII tags and masks, governance, run health, usage and drill-down from schemas to
// tables, so it is large: about 200 elements, 500 relationships and eleven laid-out views.
//
// Built from fixed rows each time: no input, no file, no clock, no secret. Its relationship ids
// ("hr-r1" ...) come from the builder's own counter, which only moves for a relationship that is
// new, so the numbers have no gaps; the model's `next_id` is never touched.
#pragma once

#include "core/model/model.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sample {

// The fictional endpoints the sample names inside ids and properties, one text each wherever
// they appear. Neither is a real tenant.
inline constexpr std::string_view kHrWorkspaceHost = "adb-0000000000000000.0.azuredatabricks.net";
inline constexpr std::string_view kHrLandingRoot = "abfss://landing@stcontosohrlake.dfs.core.windows.net/ukg";

// The whole sample; two calls give equal models apart from nothing.
[[nodiscard]] model::Model build_hr_sample();

// "uc:hr_prod.raw_vault.{name}" for each name, in order.
[[nodiscard]] std::vector<std::string> raw_vault_ids(std::span<const std::string_view> names);

} // namespace quav::core::sample
