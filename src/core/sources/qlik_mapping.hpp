// A Qlik Cloud tenant's apps: each app a report under the tenant, its data-model tables with
// their fields, and the files and tables its load script reads flowing into it.
#pragma once

#include "base/json/full_value.hpp"
#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/column.hpp"
#include "core/sources/site_read.hpp"

#include <string_view>
#include <vector>

namespace quav::core::sources {

struct QlikAppRecord {
    std::vector<base::json::Value> lineage; // empty when the answer failed or was no array
    base::json::Value item;                 // the app's entry of the items listing
    base::json::Value metadata;             // the data-model answer; null when it failed
};

// The fields of `fields` that belong to the table named exactly `table`, system fields left out.
[[nodiscard]] std::vector<model::Column> qlik_table_columns(const base::json::Value& fields, std::string_view table);

// Never fails; the tenant element is the stale-check root of a whole read.
[[nodiscard]] merge::ImportResult map_qlik(const std::vector<QlikAppRecord>& apps, std::string_view url, SiteRead read);

} // namespace quav::core::sources
