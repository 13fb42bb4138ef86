#include "app/connectors/databricks/dbx_sync.hpp"

#include "app/app_handle.hpp"
#include "app/connectors/databricks/dbx_stable_ids.hpp"
#include "app/connectors/databricks/dbx_statement.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/allocation.hpp"
#include "core/databricks/known_tables.hpp"
#include "core/databricks/queries.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>

namespace quav::app::connectors::databricks {
namespace {

using core::databricks::CatalogScope;
using core::databricks::SqlText;
using core::databricks::SyncOptions;

constexpr std::size_t kMostJobsStageWarnings = 20;

// The first result's columns (or the first later one that has any), every result's rows.
void gather(Rows& into, Rows from) {
    if (into.columns.empty()) into.columns = std::move(from.columns);
    into.rows.insert(into.rows.end(), std::make_move_iterator(from.rows.begin()),
                     std::make_move_iterator(from.rows.end()));
}

// The same with the rows copied onto this thread's heap, where the mapping that reads them
// runs, as a fan-out joins a batch while the next is read: kept until then on the heaps of the
// threads that read them, they lay below every later reply those threads read, and those heaps
// give nothing back, so the pages the rows took stayed in memory after the sync.
void gather_here(Rows& into, Rows from) {
    if (into.columns.empty()) into.columns = std::move(from.columns);
    into.rows.insert(into.rows.end(), from.rows.begin(), from.rows.end());
}

// The service refuses an INLINE result over 25 MiB; a catalog that large is read schema by
// schema instead.
bool is_result_too_large(const CoreError& error) {
    if (error.kind != CoreError::Kind::Sql) return false;
    const std::string text = base::ascii_lower(error.detail);
    return text.find("byte limit") != std::string::npos || text.find("inline") != std::string::npos;
}

using BatchBuilder = SqlText (*)(const CatalogScope&);

CoreResult<std::vector<FanOutItem>> items_for(const std::vector<CatalogScope>& batches, BatchBuilder builder) {
    auto pairs = TRY(core::connectors::catalog_query_pairs(batches, builder));
    std::vector<FanOutItem> items;
    items.reserve(pairs.size());
    for (auto& [catalog, sql] : pairs) items.push_back({std::move(catalog), std::move(sql)});
    return items;
}

// How a stage runs each statement (on a thread of the fan-out, so the rows of one catalog go as
// soon as they are read) and how it joins the parts, in item order.
template <class Part>
struct Reading {
    CoreResult<Part> (*run)(const DbxClient&, std::string_view warehouse_id, std::string_view statement);
    void (*join)(Part&, Part);
};

constexpr Reading<Rows> kAsRows{dbx_execute_statement, gather_here};
// The lists of a statement's columns are made here, on the thread that runs the sync.
void join_columns(core::databricks::TableColumns& into, core::databricks::TableColumns from) {
    core::databricks::list_pending_columns(from);
    core::databricks::add_table_columns(into, std::move(from));
}

constexpr Reading<core::databricks::TableColumns> kAsColumns{dbx_statement_columns, join_columns};

// The parts of each batch are joined while the next batch is read: the join of a column stage
// makes the lists of a batch's columns, which is work the waiting thread does beside the reads.
template <class Part>
CoreResult<Part> fan_out(const DbxClient& client, std::string_view warehouse_id, std::string_view stage,
                         const DbxProgress& progress, const std::vector<FanOutItem>& items,
                         const Reading<Part>& reading) {
    struct Finished {
        std::size_t position = 0;
        std::size_t order = 0;
        CoreResult<Part> part;
    };
    Part whole{};
    std::vector<Finished> read; // the last batch, in item order, not joined yet
    const auto join_read = [&] {
        for (Finished& result : read) reading.join(whole, std::move(*result.part));
        read.clear();
    };
    std::mutex done_mutex;
    std::size_t done = 0;
    for (std::size_t start = 0; start < items.size(); start += kStatementsAtOnce) {
        const std::size_t end = std::min(items.size(), start + kStatementsAtOnce);
        std::vector<std::future<Finished>> chunk;
        for (std::size_t position = start; position < end; ++position) {
            chunk.push_back(std::async(std::launch::async, [&, position] {
                auto part = reading.run(client, warehouse_id, items[position].sql);
                std::size_t order = 0;
                {
                    const std::lock_guard lock(done_mutex);
                    order = ++done;
                    progress(fmt::format("Reading {}: {} done ({} of {} catalogs)…", stage, items[position].label,
                                         order, items.size()));
                }
                return Finished{position, order, std::move(part)};
            }));
        }
        join_read();
        std::vector<Finished> results;
        std::optional<CoreError> fault;
        for (auto& future : chunk) {
            try {
                results.push_back(future.get());
            } catch (const std::exception& error) {
                if (!fault) fault = CoreError::sql(fmt::format("{}: {}", stage, error.what()));
            }
        }
        if (fault) return std::unexpected(std::move(*fault));
        // The first statement to fail, in the order they finished, ends the stage.
        std::ranges::sort(results, {}, &Finished::order);
        for (Finished& result : results)
            if (!result.part) return std::unexpected(std::move(result.part.error()));
        std::ranges::sort(results, {}, &Finished::position);
        read = std::move(results);
    }
    join_read();
    return whole;
}

// The per-catalog statements of one stage; a catalog whose result is too large to come inline
// is read again schema by schema (the schemas of the tables taken in it).
template <class Part>
CoreResult<Part> per_catalog_stage(const DbxClient& client, const SyncOptions& options, std::string_view stage,
                                   const DbxProgress& progress, const std::vector<CatalogScope>& batches,
                                   BatchBuilder builder, const std::vector<std::string>& keys,
                                   const Reading<Part>& reading) {
    auto items = TRY(items_for(batches, builder));
    auto whole = fan_out(client, options.warehouse_id, stage, progress, items, reading);
    if (whole || !is_result_too_large(whole.error())) return whole;

    Part merged{};
    for (const CatalogScope& batch : batches) {
        std::map<std::string, std::vector<std::string>> by_schema;
        for (const std::string& key : keys) {
            if (!key.starts_with(batch.name + ".")) continue;
            const std::string rest = key.substr(batch.name.size() + 1);
            by_schema[rest.substr(0, rest.find('.'))].push_back(key);
        }
        std::vector<CatalogScope> schemas;
        for (const auto& [schema, names] : by_schema) {
            auto scopes = core::databricks::catalog_scopes_for_tables(names);
            schemas.insert(schemas.end(), scopes.begin(), scopes.end());
        }
        auto schema_items = TRY(items_for(schemas, builder));
        auto part = fan_out(client, options.warehouse_id, stage, progress, schema_items, reading);
        if (!part) return part;
        reading.join(merged, std::move(*part));
    }
    return merged;
}

CoreResult<Rows> statement(const DbxClient& client, const SyncOptions& options, SqlText sql) {
    auto text = TRY(std::move(sql));
    return dbx_execute_statement(client, options.warehouse_id, text);
}

} // namespace

void emit_dbx_progress(AppHandle& app, std::string_view text) {
    base::json::Writer writer;
    writer.string(text);
    app.emit("dbx-progress", writer.take());
}

CoreResult<Rows> dbx_fan_out(const DbxClient& client, std::string_view warehouse_id, std::string_view stage,
                             const DbxProgress& progress, const std::vector<FanOutItem>& items) {
    return fan_out(client, warehouse_id, stage, progress, items, kAsRows);
}

CoreResult<SyncOutcome> dbx_sync_catalog(const DbxClient& client, const SyncOptions& options,
                                         const DbxProgress& progress, const SyncSteps& steps) {
    const core::databricks::Scope& scope = options.scope;
    TRY(core::databricks::validate_scope(scope));
    const std::vector<CatalogScope> batches = core::databricks::scope_batches(scope);

    core::databricks::CatalogRows rows;
    core::databricks::TableColumns columns_read;
    SyncStats stats;

    // Tables.
    progress("Reading tables from Unity Catalog…");
    auto table_items = TRY(items_for(batches, core::databricks::catalog_tables_sql));
    rows.table_rows = TRY(dbx_fan_out(client, options.warehouse_id, "tables", progress, table_items));
    stats.tables = rows.table_rows.rows.size();

    // Columns, then tags and masks, only of the tables that are new or changed since the last sync.
    if (options.include_columns) {
        const std::vector<std::string> keys = core::databricks::tables_needing_columns(rows.table_rows, options);
        const std::vector<CatalogScope> column_batches =
            keys.size() == stats.tables ? batches : core::databricks::changed_tables_batches(keys);
        const std::size_t table_count = rows.table_rows.rows.size();
        if (keys.size() < table_count)
            stats.warnings.push_back(fmt::format(
                "Columns read again for {} changed or new table{} of {}; the other {} have not changed since the "
                "last sync (tick \u201cRe-read all columns\u201d to read them anyway).",
                keys.size(), keys.size() == 1 ? "" : "s", table_count, table_count - keys.size()));
        if (!keys.empty()) {
            progress(fmt::format("Reading columns for {} tables…", keys.size()));
            columns_read = TRY(per_catalog_stage(client, options, "columns", progress, column_batches,
                                                 core::databricks::catalog_columns_sql, keys, kAsColumns));

            stats.columns = columns_read.rows;

            progress("Reading column tags and masks…");
            TRY(items_for(column_batches, core::databricks::catalog_tags_masks_sql));

            auto details = per_catalog_stage(client, options, "tags and masks", progress, column_batches,
                                             core::databricks::catalog_tags_masks_sql, keys, kAsRows);
            if (!details)
                stats.warnings.push_back(
                    fmt::format("Could not read column tags and masks ({}).", fmt_core_error(details.error())));
            else rows.column_detail_rows = std::move(*details);
        }
    }

    // Table lineage: without it there is nothing to draw between the tables.
    progress(fmt::format("Reading {} days of lineage from system.access.table_lineage…", scope.days));
    auto lineage_text = TRY(core::databricks::table_lineage_sql(scope));
    auto lineage = dbx_execute_statement(client, options.warehouse_id, lineage_text);
    if (!lineage) {
        // A statement error is already a SQL failure: its message goes in once, not "SQL failed: SQL failed:".
        const CoreError& error = lineage.error();
        const std::string inner = error.kind == CoreError::Kind::Sql ? error.detail : fmt_core_error(error);
        return std::unexpected(CoreError::sql(
            inner + ". Lineage needs the system.access schema enabled and SELECT on system.access.table_lineage."));
    }
    rows.table_lineage_rows = std::move(*lineage);
    stats.lineage_rows = rows.table_lineage_rows.rows.size();

    if (options.include_keys) {
        progress("Reading primary and foreign keys…");
        auto keys = statement(client, options, core::databricks::key_constraints_sql(scope));
        if (keys) rows.key_rows = std::move(*keys);
        else if (keys.error().kind == CoreError::Kind::Invalid) return std::unexpected(std::move(keys.error()));
        else
            stats.warnings.push_back(fmt::format("Could not read key constraints ({}).", fmt_core_error(keys.error())));
    }

    if (options.include_column_lineage) {
        progress("Reading column-level lineage…");
        auto columns = statement(client, options, core::databricks::column_lineage_sql(scope));
        if (columns) rows.column_lineage_rows = std::move(*columns);
        else if (columns.error().kind == CoreError::Kind::Invalid) return std::unexpected(std::move(columns.error()));
        else
            stats.warnings.push_back(
                fmt::format("Could not read column lineage ({}).", fmt_core_error(columns.error())));
    }

    if (options.include_entities) {
        progress("Looking up job and pipeline names…");
        const std::pair<std::string_view, std::string_view> lookups[] = {
            {"job", core::databricks::kJobNamesSql}, {"pipeline", core::databricks::kPipelineNamesSql}};
        for (const auto& [kind, sql] : lookups) {
            auto names = dbx_execute_statement(client, options.warehouse_id, sql);
            if (names) gather(rows.entity_name_rows, std::move(*names));
            else
                stats.warnings.push_back(fmt::format("Could not read {} names ({}); showing ids instead.", kind,
                                                     fmt_core_error(names.error())));
        }
        stats.named_entities = rows.entity_name_rows.rows.size();
    }

    if (options.include_job_code && steps.jobs_stage) {
        auto jobs = steps.jobs_stage(client, progress, options);
        if (jobs) {
            stats.jobs = jobs->job_records.size();
            stats.code_files = jobs->code_records.size();
            const std::size_t copied = std::min(jobs->stage_warnings.size(), kMostJobsStageWarnings);
            stats.warnings.insert(stats.warnings.end(), jobs->stage_warnings.begin(),
                                  jobs->stage_warnings.begin() + static_cast<std::ptrdiff_t>(copied));
            rows.jobs_data = std::move(*jobs);
        } else {
            stats.warnings.push_back(fmt::format("Could not read job code ({}).", fmt_core_error(jobs.error())));
        }
    }

    if (options.include_health) {
        progress("Reading freshness, usage, job runs and cost…");
        const std::pair<std::string_view, SqlText> health[] = {
            {"table freshness", core::databricks::freshness_sql(scope)},
            {"table usage", core::databricks::usage_sql(scope)},
            {"job runs (system.lakeflow)", core::databricks::job_runs_sql(scope)},
            {"cost (system.billing)", core::databricks::cost_sql(scope)},
        };
        for (const auto& [name, sql] : health)
            if (!sql) return std::unexpected(sql.error());
        for (const auto& [name, sql] : health) {
            auto metrics = dbx_execute_statement(client, options.warehouse_id, *sql);
            if (!metrics) {
                stats.warnings.push_back(fmt::format("Could not read {} ({}).", name, fmt_core_error(metrics.error())));
                continue;
            }
            if (name == "table usage") rows.usage_days = scope.days;
            gather(rows.metric_rows, std::move(*metrics));
        }
        stats.health_rows = rows.metric_rows.rows.size();
    }

    // Every reply was read on a thread of its own, whose heap keeps the pages of what it freed;
    // the mapping builds as much again as the model on top of whatever is resident now.
    core::release_free_memory();
    progress("Building the architecture model…");
    const core::databricks::MapOptions map_options{.catalogs = scope.catalogs,
                                                   .schemas = scope.schemas,
                                                   .tables = scope.tables,
                                                   .include_entities = options.include_entities,
                                                   .create_views = options.create_views};
    SyncOutcome outcome{.result = core::databricks::map_unity_catalog(rows, std::move(columns_read), map_options),
                        .stats = std::move(stats)};

    if (options.stable_ids && options.include_columns)
        apply_stable_ids(client, progress, rows.table_rows, outcome.result, outcome.stats.warnings);
    return outcome;
}

} // namespace quav::app::connectors::databricks
