// The dataset keys of the BigQuery tables a scheduled query reads, in the namespace the scheduler
// model builder recognises for BigQuery, so a scheduled query's inputs meet the tables every
// other BigQuery reader files under BIGQUERY_SERVER.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schedulers {

// "bigquery://{BIGQUERY_SERVER}|{project.dataset.table}": backquotes trimmed, and a name with
// fewer than two dots qualified with `default_project`. One key per name, in the set's order.
[[nodiscard]] std::vector<std::string> bigquery_table_keys(std::string_view default_project,
                                                           const std::set<std::string, std::less<>>& names);

} // namespace quav::core::schedulers
