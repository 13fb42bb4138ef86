// The dbt Cloud half of the dbt import: the account's address on the administrative interface
// (version 2), and its jobs added to the import the artifact reader made: one pipeline per job
// with its steps and schedule, "builds" links to the nodes its dbt steps select, "then runs"
// links from the job it waits for.
#pragma once

#include "base/json/value.hpp"
#include "core/dbt/dbt_options.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"

#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::dbt {

inline constexpr std::string_view kDbtCloudDefaultOrigin = "https://cloud.getdbt.com";

// "https://{host}/api/v2/accounts/{account}", or the message naming what to correct. A blank
// host means `default_origin` (the standard host, or a local test server in tests).
[[nodiscard]] model::CoreResult<std::string> dbt_cloud_base_url(const DbtCloud& cloud, std::string_view default_origin);

// The page's jobs appended to `jobs`, except those whose "state" is the whole number 2 (deleted).
void active_dbt_jobs(std::vector<base::json::Value>& jobs, const base::json::Value& page_data);

// The "id" as text without surrounding double quotes: 42 and "42" both give 42; none gives null.
[[nodiscard]] std::string dbt_job_id_text(const base::json::Value& id);

[[nodiscard]] std::map<std::string, std::string, std::less<>>
job_names_by_id(const std::vector<base::json::Value>& jobs);

struct DbtLink {
    std::string source;
    std::string target;
    std::string label;
};

// Keeps the links from a known element to a known element or node, in their order.
void keep_known_links(std::vector<DbtLink>& links, const std::set<std::string, std::less<>>& element_ids,
                      const std::set<std::string, std::less<>>& node_ids);

// Adds the jobs to `result`; the number of job elements made. With `project_id` (the dbt Cloud
// project the artifacts came from), a job of another project builds nothing here.
std::size_t map_dbt_cloud_jobs(merge::ImportResult& result, const std::vector<base::json::Value>& jobs,
                               std::string_view account, const std::optional<std::string>& project_id = std::nullopt);

} // namespace quav::core::dbt
