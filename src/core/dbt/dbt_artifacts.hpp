// The dbt artifact reader: a compiled project's manifest.json (and the catalog.json beside it)
// made into warehouse tables with ref() lineage, keys from tests, exposures and two views. The
// tables take the ids the warehouse connectors give the same relations ("uc:" for Spark and
// Databricks, "sqlobj:" under the warehouse host for the rest), so a table that a warehouse scan
// and the dbt import both find is one element.
#pragma once

#include "base/json/error.hpp"
#include "base/json/full_value.hpp"
#include "base/json/value.hpp"
#include "core/dbt/dbt_options.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"

// The loaded artifacts are held whole, so the value type must be complete here.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::dbt {

// The working state of one manifest read.
struct DbtReadContext {
    std::string platform; // the adapter lower-cased, or "sql"
    std::string host;     // as the user typed it; trimmed where used
    const base::json::Value* catalog = nullptr;
    std::unordered_map<std::string, std::string> unique_ids; // dbt unique id -> element id
    std::set<std::string, std::less<>> lineage_members;
};

struct CatalogColumn {
    std::string name;
    std::int64_t index = 0;
    std::string type;
};

// The columns of one catalog.json node, in the byte order of their keys.
[[nodiscard]] std::vector<CatalogColumn> catalog_columns(const base::json::Value& columns);

// The source and target of every `references` relationship, in the accumulator's order.
[[nodiscard]] std::vector<std::string> reference_endpoints(const merge::ImportAccumulator& accumulator);

// One source, seed, model or snapshot as its table element, registered for lineage and keys.
void read_dbt_catalog(DbtReadContext& context, merge::ImportAccumulator& accumulator, const std::string& unique_id,
                      const base::json::Value& node, std::string_view technology, std::string_view resource_type);

// A primary mark always wins and makes the column not nullable; a foreign one only marks a column
// that is no key.
void set_column_key(merge::ImportAccumulator& accumulator, std::string_view element_id, std::string_view column,
                    model::ColumnKey marker);

[[nodiscard]] merge::ImportResult read_dbt_manifest(const base::json::Value& manifest, const base::json::Value* catalog,
                                                    const DbtOptions& options);

struct DbtArtifactPaths {
    std::filesystem::path manifest;
    std::optional<std::filesystem::path> catalog;
    // Why the catalog.json beside the manifest was not read when it is there but no file (a
    // named pipe, a link to a device); empty otherwise.
    std::string catalog_passed_over;
};

[[nodiscard]] model::CoreResult<DbtArtifactPaths> locate_dbt_artifacts(std::string_view path);

// The members of a manifest.json, or of a catalog.json, that the reader reads, out of its text:
// the rest (each node's SQL, compiled SQL, checksums, most of its configuration) is never built.
// Text that is no JSON gives the error parse gives.
[[nodiscard]] base::json::Result<base::json::Value> read_manifest_members(std::string_view text);
[[nodiscard]] base::json::Result<base::json::Value> read_catalog_members(std::string_view text);

struct DbtArtifacts {
    base::json::Value manifest;
    std::optional<base::json::Value> catalog;
    std::string catalog_passed_over; // as in DbtArtifactPaths
};

[[nodiscard]] model::CoreResult<DbtArtifacts> load_dbt_artifacts(const DbtOptions& options);

struct DbtArtifactRead {
    merge::ImportResult import;
    std::string note;
    // The dbt Cloud project the artifacts were built in ("metadata" -> "env" ->
    // "DBT_CLOUD_PROJECT_ID"), when dbt Cloud built them; its jobs of other projects build
    // nothing of this one.
    std::optional<std::string> cloud_project_id;
};

[[nodiscard]] model::CoreResult<DbtArtifactRead> read_dbt_artifacts_task(const DbtOptions& options);

// "Read manifest.json{ and catalog.json} ({adapter} adapter)."
[[nodiscard]] std::string dbt_summary_note(const base::json::Value& manifest, bool catalog_loaded);

} // namespace quav::core::dbt
