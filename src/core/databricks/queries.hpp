// Every SQL text the program sends to a Databricks SQL warehouse for catalog metadata, keys,
// lineage, names, health, usage and cost, with the builders that fill in the user's selection;
// the workspace table search; and the offline script a locked-down workspace runs by hand.
//
// Names from the user reach the texts only as literals or identifiers that passed a strict
// check (ASCII letters, digits, "_", "-", and "." where a dotted name is meant), so no selection
// can change what a statement does. Pure functions; a failure is the message the user reads.
#pragma once

#include "core/databricks/options.hpp"
#include "core/model/core_error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::databricks {

using SqlText = model::CoreResult<std::string>;

// The part of a selection that lies in one catalog.
struct CatalogScope {
    std::string name; // trimmed, lower case
    std::vector<std::string> schemas;
    std::vector<std::pair<std::string, std::string>> tables; // (schema, table)
    bool whole = false;
    friend bool operator==(const CatalogScope&, const CatalogScope&) = default;
};

[[nodiscard]] model::CoreResult<void> validate_scope(const Scope& scope);
// Sorted by catalog name.
[[nodiscard]] std::vector<CatalogScope> catalog_scopes(const Scope& scope);
// For columns of chosen tables only: a schema with more than 150 of them is read whole.
[[nodiscard]] std::vector<CatalogScope> catalog_scopes_for_tables(const std::vector<std::string>& full_names);

[[nodiscard]] SqlText quote_literals(const std::vector<std::string>& values);
[[nodiscard]] SqlText quote_catalog(std::string_view name);
[[nodiscard]] SqlText scope_filter(const Scope& scope, std::string_view catalog_column, std::string_view schema_column,
                                   std::string_view table_column);
[[nodiscard]] SqlText catalog_filter(const CatalogScope& scope, std::string_view schema_column);

[[nodiscard]] SqlText tables_sql(const Scope& scope);
[[nodiscard]] SqlText columns_sql(const Scope& scope);
[[nodiscard]] SqlText lineage_sql(const Scope& scope);
[[nodiscard]] SqlText keys_sql(const Scope& scope);
[[nodiscard]] SqlText column_lineage_sql(const Scope& scope);
[[nodiscard]] SqlText column_tags_sql(const Scope& scope);
[[nodiscard]] SqlText column_masks_sql(const Scope& scope);
[[nodiscard]] SqlText freshness_sql(const Scope& scope);
[[nodiscard]] SqlText usage_sql(const Scope& scope);
[[nodiscard]] SqlText job_runs_sql(const Scope& scope);
[[nodiscard]] SqlText cost_sql(const Scope& scope);
[[nodiscard]] SqlText catalog_tables_sql(const CatalogScope& scope);
[[nodiscard]] SqlText catalog_columns_sql(const CatalogScope& scope);
[[nodiscard]] SqlText catalog_tags_masks_sql(const CatalogScope& scope);
[[nodiscard]] SqlText search_sql(std::string_view text, std::uint32_t limit);
[[nodiscard]] SqlText offline_script(const Scope& scope);

extern const std::string_view kJobNamesSql;
extern const std::string_view kPipelineNamesSql;

// The sync's names for the same builders. The per-catalog tables and columns texts are
// catalog_tables_sql and catalog_columns_sql only: tables_sql and columns_sql name the
// system-table texts of the offline script.
inline std::vector<CatalogScope> scope_batches(const Scope& scope) { return catalog_scopes(scope); }
inline std::vector<CatalogScope> changed_tables_batches(const std::vector<std::string>& names) {
    return catalog_scopes_for_tables(names);
}
inline SqlText table_lineage_sql(const Scope& scope) { return lineage_sql(scope); }
inline SqlText key_constraints_sql(const Scope& scope) { return keys_sql(scope); }
inline SqlText search_tables_sql(std::string_view text, std::uint32_t limit) { return search_sql(text, limit); }
inline SqlText column_details_sql(const CatalogScope& scope) { return catalog_tags_masks_sql(scope); }

} // namespace quav::core::databricks
