// A Tableau site as the Metadata API describes it: the site, its published data sources with
// their fields, its workbooks, and the warehouse tables underneath, as elements and data flows
// with one lineage view.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/column.hpp"
#include "core/sources/site_read.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quav::core::sources {

// The one Metadata API question a run asks (615 characters, no final line feed).
extern const std::string_view TABLEAU_METADATA_QUERY;

// One published data source field as a column: a calculated field's formula as "transform".
[[nodiscard]] model::Column tableau_field_column(const base::json::Value& field);

// One column per field of the list, in order.
[[nodiscard]] std::vector<model::Column> tableau_columns(const base::json::Value& fields);

// `data` of the answer (null when absent) and the cleaned address; never fails. Each item of the
// answer is let go once mapped, so that the answer and the result are not held whole together.
[[nodiscard]] merge::ImportResult map_tableau(base::json::Value data, std::string_view url, SiteRead read);

} // namespace quav::core::sources
