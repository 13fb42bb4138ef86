// The catalogue queries of each database product: what the live PostgreSQL and Redshift import
// runs, what the BigQuery import runs through the bq tool, and the text the dialog's "Show SQL"
// gives the user to run in a tool of their own. Every statement's aliases are the header names
// the row reader recognises.
#pragma once

#include "core/model/core_error.hpp"
#include "core/services/service_settings.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::warehouses {

struct MetadataQuery {
    std::string sql;   // one statement without a closing ";"
    std::string label; // what it reads, in progress texts and notes
    bool required = false;
    // The first server version (as server_version_num gives it) whose catalogue has what the
    // statement reads; 0 for every version.
    std::uint32_t since_version = 0;
};

// PostgreSQL records when a table was last read from version 16 on.
inline constexpr std::uint32_t kLastScansSince = 160000;
// Generated columns, which the column details tell from defaults, came in version 12.
inline constexpr std::uint32_t kColumnFactsSince = 120000;

// The host every BigQuery import files its tables under, live or pasted.
inline constexpr std::string_view kBigQueryHost = services::BIGQUERY_SERVER;

// The statements of the live import, in the order run.
[[nodiscard]] std::vector<MetadataQuery> postgres_catalog_queries(bool redshift);

// The queries and instructions for one product; PostgreSQL's for any name it does not know.
[[nodiscard]] std::string source_sql(std::string_view product);

// The six BigQuery statements of one project and region over `days` of history. The project
// and region go into back-quoted names, so anything outside a-z, 0-9, ".", "_", ":" and "-" is
// refused before any SQL is built.
[[nodiscard]] model::CoreResult<std::vector<MetadataQuery>>
bigquery_metadata_queries(std::string_view project, std::string_view region, std::uint32_t days);

} // namespace quav::core::warehouses
