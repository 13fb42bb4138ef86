// The dbt Cloud job listing of the dbt import: every page of the account's jobs, read with a
// token that goes only to the account's https address (or a local test server) in one header.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::connectors {

// "https://cloud.getdbt.com", or what RUVEK_BASE_URL_DBT_CLOUD names (a local test server). A
// host the user typed is used as typed, after its check.
[[nodiscard]] std::string dbt_cloud_origin();

// The account's jobs in page order, deleted ones left out; at most 5,100 are read, in at most
// the shared number of pages, whose warning joins `warnings` when it ended the listing.
[[nodiscard]] core::model::CoreResult<std::vector<base::json::Value>>
list_dbt_cloud_jobs(std::string_view base_url, std::string_view token, std::vector<std::string>& warnings);

} // namespace quav::app::connectors
