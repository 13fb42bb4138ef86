/*
 * Turns a user's selection of catalogs, schemas and tables into SQL text for Databricks. Constant
 * templates hold named placeholders; the builders check the selection, render it as a WHERE
 * condition from quoted names, and substitute it together with the day window. One family of
 * builders queries the system tables for a whole Scope, the other queries one catalog's own
 * information_schema for a CatalogScope, which the two grouping functions produce. The offline
 * script joins the first family's texts into a single document. No state is kept between calls,
 * and the first error met is returned in place of any text.
 */
#include "core/databricks/queries.hpp"

#include "base/try.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>

namespace quav::core::databricks {
namespace {

// The ranges are spelled out in ASCII, so bytes of accented letters fail, as do quotes, backticks,
// spaces and braces. Refusing braces also means that a user's name cannot form a placeholder for
// filled to replace.
bool is_name_char(char c, bool dots) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           (dots && c == '.');
}

// Gives names one spelling before they are compared or used as map keys: " Main " and "main" both
// become "main".
std::string trimmed_lower(std::string_view text) { return base::to_lower(base::trim_white_space(text)); }

// Above this many changed tables in one schema, the schema is read whole.
constexpr std::size_t kMostTablesListed = 150;

// What `quote_literals` takes as it stands: trimming and lower case change nothing.
bool is_literal(const std::string& value) {
    // Stricter than quote_literals on purpose: " a" would pass there after trimming, but the
    // filter would then name "a", a different table.
    return !value.empty() && trimmed_lower(value) == value &&
           std::ranges::all_of(value, [](char c) { return is_name_char(c, true); });
}

// Empty parts are kept: "a..c" gives "a", "" and "c", and an empty text gives one empty part. A
// count of three therefore does not prove that each part holds a name.
std::vector<std::string> split_all(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find(separator, at);
        parts.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

// Replaces each {name} in the template with its value, one name after another in list order. A
// value inserted early is searched again for the names that follow, so values must not contain a
// later placeholder. A placeholder that gets no value stays in the text.
SqlText filled(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out(text);
    for (const auto& [name, value] : values) {
        // In fmt a doubled brace prints one brace, so the name "filter" gives "{filter}".
        const std::string placeholder = fmt::format("{{{}}}", name);
        // The search resumes behind the inserted value, so a value holding its own placeholder
        // cannot loop forever.
        for (std::size_t at = out.find(placeholder); at != std::string::npos;
             at = out.find(placeholder, at + value.size()))
            out.replace(at, placeholder.size(), value);
    }
    return out;
}

// The filter arrives in its own parentheses, so the AND after it applies to the whole selection
// and not just to its last OR branch.
constexpr std::string_view kTables =
    "SELECT table_catalog, table_schema, table_name, table_type, data_source_format, table_owner, comment\n"
    "FROM system.information_schema.tables\n"
    "WHERE {filter} AND table_schema <> 'information_schema'\n"
    "ORDER BY table_catalog, table_schema, table_name";

// Ordering by ordinal_position last keeps each table's columns together and in their declared
// order.
constexpr std::string_view kColumns =
    "SELECT table_catalog, table_schema, table_name, column_name, ordinal_position, full_data_type, is_nullable, "
    "comment,\n"
    "       partition_index, is_identity, is_generated, generation_expression, column_default\n"
    "FROM system.information_schema.columns\n"
    "WHERE {filter} AND table_schema <> 'information_schema'\n"
    "ORDER BY table_catalog, table_schema, table_name, ordinal_position";

// A row counts when either end is in the selection, so edges that cross its border are kept. GROUP
// BY ALL groups by the columns that are not aggregates, giving one row per edge and entity with
// its event count. COALESCE takes the first id that is not null, with the plain entity_id as the
// last resort. With days at 7, today and the seven dates before it are covered.
constexpr std::string_view kLineage =
    "SELECT source_table_full_name, source_type, source_path,\n"
    "       target_table_full_name, target_type, target_path,\n"
    "       entity_type,\n"
    "       COALESCE(entity_metadata.job_info.job_id, entity_metadata.dlt_pipeline_info.dlt_pipeline_id,\n"
    "                entity_metadata.notebook_id, entity_metadata.sql_query_id,\n"
    "                entity_metadata.dashboard_id, entity_metadata.legacy_dashboard_id, entity_id) AS entity_id,\n"
    "       COUNT(*) AS events,\n"
    "       CAST(MAX(event_time) AS STRING) AS last_seen\n"
    "FROM system.access.table_lineage\n"
    "WHERE event_date >= DATE_SUB(CURRENT_DATE(), {days})\n"
    "  AND (({source_filter}) OR ({target_filter}))\n"
    "GROUP BY ALL";

// The outer joins keep primary keys, which have no referential row and so carry null ref columns.
// For a foreign key, position_in_unique_constraint pairs the columns of a composite key: the
// column that refers to position 2 is matched with the second column of the referenced key, not
// with each of them. The filter looks at the table that owns the constraint, so the referenced
// table may lie outside the selection.
constexpr std::string_view kKeys =
    "SELECT kcu.table_catalog, kcu.table_schema, kcu.table_name, kcu.column_name, tc.constraint_type,\n"
    "       pk.table_catalog AS ref_catalog, pk.table_schema AS ref_schema, pk.table_name AS ref_table, pk.column_name "
    "AS ref_column\n"
    "FROM system.information_schema.table_constraints tc\n"
    "JOIN system.information_schema.key_column_usage kcu\n"
    "  ON kcu.constraint_catalog = tc.constraint_catalog AND kcu.constraint_schema = tc.constraint_schema\n"
    " AND kcu.constraint_name = tc.constraint_name\n"
    "LEFT JOIN system.information_schema.referential_constraints rc\n"
    "  ON rc.constraint_catalog = tc.constraint_catalog AND rc.constraint_schema = tc.constraint_schema\n"
    " AND rc.constraint_name = tc.constraint_name\n"
    "LEFT JOIN system.information_schema.key_column_usage pk\n"
    "  ON pk.constraint_catalog = rc.unique_constraint_catalog AND pk.constraint_schema = "
    "rc.unique_constraint_schema\n"
    " AND pk.constraint_name = rc.unique_constraint_name AND pk.ordinal_position = "
    "kcu.position_in_unique_constraint\n"
    "WHERE tc.constraint_type IN ('PRIMARY KEY', 'FOREIGN KEY') AND {filter}";

// Both table names are required here, whereas kLineage also keeps a row with one name missing if
// the other end matches.
constexpr std::string_view kColumnLineage =
    "SELECT source_table_full_name, source_column_name, target_table_full_name, target_column_name, COUNT(*) AS "
    "events\n"
    "FROM system.access.column_lineage\n"
    "WHERE event_date >= DATE_SUB(CURRENT_DATE(), {days})\n"
    "  AND source_table_full_name IS NOT NULL AND target_table_full_name IS NOT NULL\n"
    "  AND (({source_filter}) OR ({target_filter}))\n"
    "GROUP BY ALL";

// A tag on a table has a null column_name, which tells it apart from a tag on a column. The filter
// placeholder stands in both halves; both views name their columns catalog_name and schema_name,
// so one condition serves them.
constexpr std::string_view kColumnTags =
    "SELECT catalog_name AS table_catalog, schema_name AS table_schema, table_name, column_name,\n"
    "       concat('tag.', tag_name) AS detail, tag_value AS value\n"
    "FROM system.information_schema.column_tags WHERE {filter}\n"
    "UNION ALL\n"
    "SELECT catalog_name, schema_name, table_name, CAST(NULL AS STRING), concat('tag.', tag_name), tag_value\n"
    "FROM system.information_schema.table_tags WHERE {filter}";

// The detail and value columns match those of the tag query; here the value is the masking
// function's dotted name.
constexpr std::string_view kColumnMasks =
    "SELECT table_catalog, table_schema, table_name, column_name,\n"
    "       'mask' AS detail, concat_ws('.', mask_catalog, mask_schema, mask_name) AS value\n"
    "FROM system.information_schema.column_masks WHERE {filter}";

// The four columns subject_type, subject, metric and value are shared with the usage, job and cost
// texts, so that the script can join them with UNION ALL. Values are cast to strings because one
// column holds times, counts and states alike.
constexpr std::string_view kFreshness =
    "SELECT 'table' AS subject_type, concat_ws('.', table_catalog, table_schema, table_name) AS subject,\n"
    "       'health.updated' AS metric, CAST(last_altered AS STRING) AS value\n"
    "FROM system.information_schema.tables\n"
    "WHERE {filter} AND table_schema <> 'information_schema' AND last_altered IS NOT NULL";

// stack turns one row per table into three metric rows: a table read 12 times by 3 people gives
// usage.reads 12, usage.readers 3 and usage.last_read. The second half adds the last write,
// grouped by target instead of source, so a table that was only written still appears.
constexpr std::string_view kUsage =
    "SELECT 'table' AS subject_type, subject,\n"
    "       stack(3, 'usage.reads', reads, 'usage.readers', readers, 'usage.last_read', last_read) AS (metric, "
    "value)\n"
    "FROM (\n"
    "  SELECT source_table_full_name AS subject, CAST(COUNT(*) AS STRING) AS reads,\n"
    "         CAST(COUNT(DISTINCT created_by) AS STRING) AS readers, CAST(MAX(event_time) AS STRING) AS last_read\n"
    "  FROM system.access.table_lineage\n"
    "  WHERE event_date >= DATE_SUB(CURRENT_DATE(), {days}) AND source_table_full_name IS NOT NULL\n"
    "    AND {source_filter}\n"
    "  GROUP BY source_table_full_name)\n"
    "         UNION ALL\n"
    "         SELECT 'table' AS subject_type, target_table_full_name AS subject,\n"
    "                       'usage.last_write' AS metric, CAST(MAX(event_time) AS STRING) AS value\n"
    "         FROM system.access.table_lineage\n"
    "         WHERE event_date >= DATE_SUB(CURRENT_DATE(), {days}) AND target_table_full_name IS NOT NULL\n"
    "             AND {target_filter}\n"
    "         GROUP BY target_table_full_name";

// The timeline can hold several rows for one run, so the CTE first folds them into one row with
// its earliest start and latest end. HAVING drops runs that have no result yet, which would
// distort the counts and the average. Minutes come from averaged seconds: runs of 90 and 150
// seconds average 120, giving 2.0.
constexpr std::string_view kJobRuns =
    "WITH runs AS (\n"
    "  SELECT job_id, run_id, MIN(period_start_time) AS started, MAX(period_end_time) AS ended, MAX(result_state) AS "
    "result_state\n"
    "  FROM system.lakeflow.job_run_timeline\n"
    "  WHERE period_start_time >= DATE_SUB(CURRENT_DATE(), {days})\n"
    "  GROUP BY job_id, run_id\n"
    "  HAVING MAX(result_state) IS NOT NULL)\n"
    "SELECT 'job' AS subject_type, subject,\n"
    "       stack(5, 'health.runs', runs, 'health.failures', failures, 'health.last_state', last_state,\n"
    "             'health.last_run', last_run, 'health.avg_minutes', avg_minutes) AS (metric, value)\n"
    "FROM (\n"
    "  SELECT CAST(job_id AS STRING) AS subject, CAST(COUNT(*) AS STRING) AS runs,\n"
    "         CAST(COUNT_IF(result_state IN ('FAILED', 'ERROR', 'TIMED_OUT')) AS STRING) AS failures,\n"
    "         MAX_BY(result_state, ended) AS last_state, CAST(MAX(ended) AS STRING) AS last_run,\n"
    "         CAST(ROUND(AVG(timestampdiff(SECOND, started, ended)) / 60, 1) AS STRING) AS avg_minutes\n"
    "  FROM runs GROUP BY job_id)";

// Each usage row is priced with the list price valid when it started; the end of a price period is
// exclusive, so a change of price does not match twice. Ten units at 0.15 and four at 0.20 give
// 14.0 and 2.30. The outer join keeps usage without a price: it counts in the units and adds
// nothing to the amount. Where both ids are set, CASE and COALESCE both prefer the job, so type
// and id agree.
constexpr std::string_view kCost =
    "SELECT subject_type, subject, stack(2, 'cost.dbus', dbus, 'cost.list_usd', list_usd) AS (metric, value)\n"
    "FROM (\n"
    "  SELECT CASE WHEN u.usage_metadata.job_id IS NOT NULL THEN 'job' ELSE 'pipeline' END AS subject_type,\n"
    "         CAST(COALESCE(u.usage_metadata.job_id, u.usage_metadata.dlt_pipeline_id) AS STRING) AS subject,\n"
    "         CAST(ROUND(SUM(u.usage_quantity), 1) AS STRING) AS dbus,\n"
    "         CAST(ROUND(SUM(u.usage_quantity * p.pricing.default), 2) AS STRING) AS list_usd\n"
    "  FROM system.billing.usage u\n"
    "  LEFT JOIN system.billing.list_prices p\n"
    "    ON u.sku_name = p.sku_name AND u.cloud = p.cloud AND u.usage_unit = p.usage_unit\n"
    "   AND u.usage_start_time >= p.price_start_time\n"
    "   AND (p.price_end_time IS NULL OR u.usage_start_time < p.price_end_time)\n"
    "  WHERE u.usage_date >= DATE_SUB(CURRENT_DATE(), {days})\n"
    "    AND (u.usage_metadata.job_id IS NOT NULL OR u.usage_metadata.dlt_pipeline_id IS NOT NULL)\n"
    "  GROUP BY 1, 2)";

// The catalog placeholder takes an identifier in backticks from quote_catalog, not a quoted
// literal.
constexpr std::string_view kCatalogTables =
    "SELECT table_catalog, table_schema, table_name, table_type, data_source_format, table_owner, comment,\n"
    "       CAST(last_altered AS STRING) AS last_altered\n"
    "FROM {catalog}.information_schema.tables\n"
    "WHERE table_schema <> 'information_schema' AND {filter}";

// Selects the same columns as kColumns but without ORDER BY, so rows come in no promised order and
// ordinal_position alone tells a column's place.
constexpr std::string_view kCatalogColumns =
    "SELECT table_catalog, table_schema, table_name, column_name, ordinal_position, full_data_type, is_nullable, "
    "comment,\n"
    "       partition_index, is_identity, is_generated, generation_expression, column_default\n"
    "FROM {catalog}.information_schema.columns\n"
    "WHERE table_schema <> 'information_schema' AND {filter}";

// Two filters are needed because the tag views call the schema column schema_name and the mask
// view calls it table_schema. UNION ALL matches columns by position and takes the names from the
// first SELECT, so the three lists must keep the same order.
constexpr std::string_view kCatalogTagsMasks =
    "SELECT catalog_name AS table_catalog, schema_name AS table_schema, table_name, column_name,\n"
    "       concat('tag.', tag_name) AS detail, tag_value AS value\n"
    "FROM {catalog}.information_schema.column_tags WHERE {tags_filter}\n"
    "UNION ALL\n"
    "SELECT catalog_name, schema_name, table_name, CAST(NULL AS STRING), concat('tag.', tag_name), tag_value\n"
    "FROM {catalog}.information_schema.table_tags WHERE {tags_filter}\n"
    "UNION ALL\n"
    "SELECT table_catalog, table_schema, table_name, column_name, 'mask', concat_ws('.', mask_catalog, mask_schema, "
    "mask_name)\n"
    "FROM {catalog}.information_schema.column_masks WHERE {masks_filter}";

// The pattern is matched against the full dotted name, so it may span its parts: "main.sa" finds
// main.sales.orders.
constexpr std::string_view kSearch =
    "SELECT table_catalog, table_schema, table_name, table_type\n"
    "FROM system.information_schema.tables\n"
    "WHERE table_schema <> 'information_schema' AND lower(concat_ws('.', table_catalog, table_schema, table_name)) "
    "LIKE '%{pattern}%'\n"
    "ORDER BY table_catalog, table_schema, table_name LIMIT {limit}";

// Each health text stands in parentheses: the job-runs text opens with WITH, which may not follow
// UNION ALL bare, and the usage text holds a UNION ALL of its own.
constexpr std::string_view kScript = R"(-- Ruvek: run each query in the Databricks SQL editor, download the results
-- as CSV, then use Import from files in Ruvek.

-- 1. tables.csv
{tables};

-- 2. columns.csv (optional)
{columns};

-- 3. lineage.csv
{lineage};

-- 4. names.csv (optional; needs system.lakeflow)
{job_names}
UNION ALL
{pipeline_names};

-- 5. keys.csv (optional; primary and foreign keys)
{keys};

-- 6. column_lineage.csv (optional)
{column_lineage};

-- 7. column_tags.csv (optional; tags on columns and tables)
{column_tags};

-- 8. column_masks.csv (optional)
{column_masks};

-- 9. health.csv (optional; freshness, usage, job runs and cost)
({freshness})
UNION ALL
({usage})
UNION ALL
({job_runs})
UNION ALL
({cost});
)";

SqlText filter_of(const Scope& scope, std::string_view c, std::string_view s, std::string_view t) {
    return scope_filter(scope, c, s, t);
}

// Validation comes first because scope_filter cannot make a usable condition from an empty
// selection. c, s and t are the column names of the view being queried; they go into the SQL
// unchecked and must come from code, never from the user.
SqlText one_filter(const Scope& scope, std::string_view text, std::string_view c, std::string_view s,
                   std::string_view t) {
    TRY(validate_scope(scope));
    auto filter = filter_of(scope, c, s, t);
    if (!filter) return filter;
    return filled(text, {{"filter", *filter}});
}

// For lineage views, where a table can stand at either end: the same selection is rendered twice,
// once over the source columns and once over the target columns.
SqlText two_filters(const Scope& scope, std::string_view text) {
    TRY(validate_scope(scope));
    auto source = filter_of(scope, "source_table_catalog", "source_table_schema", "source_table_name");
    if (!source) return source;
    auto target = filter_of(scope, "target_table_catalog", "target_table_schema", "target_table_name");
    if (!target) return target;
    // validate_scope has already held the number to 1 through 365.
    const std::string days = std::to_string(scope.days);
    return filled(text, {{"days", days}, {"source_filter", *source}, {"target_filter", *target}});
}

// The selection must still be valid, though the text uses only its window: jobs and costs are not
// narrowed to the chosen catalogs.
SqlText window_only(const Scope& scope, std::string_view text) {
    TRY(validate_scope(scope));

    const std::string days = std::to_string(scope.days);
    return filled(text, {{"days", days}});
}

} // namespace

// The jobs table keeps a row per change, so QUALIFY picks the newest one and a renamed job appears
// once, under its current name. The extern declaration in the header is what makes this const
// visible to other source files.
const std::string_view kJobNamesSql = "SELECT 'JOB' AS entity_type, job_id AS entity_id, name\n"
                                      "FROM system.lakeflow.jobs\n"
                                      "QUALIFY ROW_NUMBER() OVER (PARTITION BY job_id ORDER BY change_time DESC) = 1";
// Has the same three columns as the job text, because the offline script joins the two with UNION
// ALL.
const std::string_view kPipelineNamesSql =
    "SELECT 'PIPELINE' AS entity_type, pipeline_id AS entity_id, name\n"
    "FROM system.lakeflow.pipelines\n"
    "QUALIFY ROW_NUMBER() OVER (PARTITION BY pipeline_id ORDER BY change_time DESC) = 1";

// Checks that something is selected and that the window fits: 1 and 365 pass, 0 and 366 do not.
// The spelling of names is left to quote_literals, so a valid scope can still fail in a builder.
model::CoreResult<void> validate_scope(const Scope& scope) {
    if (scope.catalogs.empty() && scope.schemas.empty() && scope.tables.empty())
        return std::unexpected(model::CoreError::invalid("choose at least one catalog, schema or table"));
    if (scope.days < 1 || scope.days > 365)
        return std::unexpected(model::CoreError::invalid("lineage window must be between 1 and 365 days"));
    return {};
}

// Regroups the three lists by catalog. Catalogs ["Main"], schemas ["main.sales"] and tables
// ["dev.s.t"] give two entries: dev with the table (s, t), then main, whole and still listing
// sales. catalog_filter ignores the lists of a whole catalog, so they do no harm. Duplicates are
// kept.
std::vector<CatalogScope> catalog_scopes(const Scope& scope) {
    std::map<std::string, CatalogScope> by_name;
    auto entry = [&](std::string_view name) -> CatalogScope& {
        const std::string key = trimmed_lower(name);
        // try_emplace creates an entry only for a new key. The reference returned stays valid as
        // further catalogs are added, since map nodes do not move.
        auto [found, added] = by_name.try_emplace(key);
        if (added) found->second.name = key;
        return found->second;
    };
    for (const auto& catalog : scope.catalogs) entry(catalog).whole = true;
    for (const auto& schema : scope.schemas) {
        const std::size_t dot = schema.find('.');
        // An entry without a dot names no catalog and is skipped without an error; if nothing else
        // is selected, the result is empty.
        if (dot == std::string::npos) continue;
        entry(std::string_view(schema).substr(0, dot))
            .schemas.push_back(trimmed_lower(std::string_view(schema).substr(dot + 1)));
    }
    for (const auto& table : scope.tables) {
        const auto parts = split_all(table, '.');
        // Likewise, a table name that does not split into exactly three parts is dropped, one with
        // a dot inside a part included.
        if (parts.size() != 3) continue;
        entry(parts[0]).tables.emplace_back(trimmed_lower(parts[1]), trimmed_lower(parts[2]));
    }
    std::vector<CatalogScope> out;
    for (auto& [name, catalog] : by_name) out.push_back(std::move(catalog));
    return out;
}

// Groups the names by catalog and then schema, and lists tables singly while that is practical:
// 150 tables in a schema are listed, 151 turn into the schema alone. The result may thus cover
// more tables than were asked for, and a caller must expect the extra rows.
std::vector<CatalogScope> catalog_scopes_for_tables(const std::vector<std::string>& full_names) {
    std::map<std::string, std::map<std::string, std::vector<std::string>>> gathered;
    for (const auto& name : full_names) {
        const auto parts = split_all(name, '.');
        if (parts.size() != 3) continue;
        // Lower case only, no trimming, so that is_literal below still sees a stray space and
        // refuses the name.
        gathered[base::to_lower(parts[0])][base::to_lower(parts[1])].push_back(base::to_lower(parts[2]));
    }
    std::vector<CatalogScope> out;
    for (auto& [catalog, schemas] : gathered) {
        CatalogScope scope;
        scope.name = catalog;
        for (auto& [schema, tables] : schemas) {
            // A name the literal check refuses cannot be listed; reading the schema (or, for a
            // schema name, the catalog) whole still brings its columns instead of ending the sync.
            if (!is_literal(schema)) {
                // The whole catalog will be read, so its other schemas need no look.
                scope.whole = true;
                break;
            }
            // One odd table name, such as "my table", is enough to widen the request to its
            // schema.
            if (tables.size() > kMostTablesListed || !std::ranges::all_of(tables, is_literal)) {
                scope.schemas.push_back(schema);
                continue;
            }
            for (auto& table : tables) scope.tables.emplace_back(schema, std::move(table));
        }
        // Schemas handled before the break may already have filled the lists; a whole catalog
        // leaves here with both empty.
        if (scope.whole) {
            scope.schemas.clear();
            scope.tables.clear();
        }
        out.push_back(std::move(scope));
    }
    return out;
}

// Renders names as a list for IN: {" Main ", "dev"} becomes 'main', 'dev'. No escaping is needed,
// because a name with a quote is refused. The first bad name ends the call with an error. An empty
// list gives an empty text, which would leave IN () behind, so callers check for that first.
SqlText quote_literals(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string value = trimmed_lower(values[i]);
        const bool valid = !value.empty() && std::ranges::all_of(value, [](char c) { return is_name_char(c, true); });
        if (!valid)
            return std::unexpected(
                model::CoreError::invalid(fmt::format("'{}' is not a valid catalog or schema name", value)));
        if (i > 0) out += ", ";
        out += "'" + value + "'";
    }
    return out;
}

// Dots are refused here, since inside backticks "a.b" would be one identifier and not a catalog
// and a schema. The backticks are needed for names with a hyphen, such as my-cat.
SqlText quote_catalog(std::string_view name) {
    const std::string value = trimmed_lower(name);
    const bool valid = !value.empty() && std::ranges::all_of(value, [](char c) { return is_name_char(c, false); });
    if (!valid)
        return std::unexpected(model::CoreError::invalid(fmt::format("'{}' is not a valid catalog name", value)));
    return "`" + value + "`";
}

// Each filled list adds one clause, and a row passes if any clause holds: catalog main with table
// dev.s.t selects all of main plus that one table. The columns are lowered because the literals
// are. At least one list must be filled, which validate_scope ensures for the builders; otherwise
// the result is an empty pair of parentheses.
SqlText scope_filter(const Scope& scope, std::string_view c, std::string_view s, std::string_view t) {
    std::vector<std::string> clauses;
    if (!scope.catalogs.empty()) {
        auto list = quote_literals(scope.catalogs);
        if (!list) return list;
        clauses.push_back(fmt::format("lower({}) IN ({})", c, *list));
    }
    if (!scope.schemas.empty()) {
        auto list = quote_literals(scope.schemas);
        if (!list) return list;
        clauses.push_back(fmt::format("lower(concat({}, '.', {})) IN ({})", c, s, *list));
    }
    if (!scope.tables.empty()) {
        auto list = quote_literals(scope.tables);
        if (!list) return list;
        clauses.push_back(fmt::format("lower(concat({}, '.', {}, '.', {})) IN ({})", c, s, t, *list));
    }
    return fmt::format("({})", fmt::join(clauses, " OR "));
}

// Conditions within one catalog, so the catalog name is not tested. Schema a with tables (b, x)
// and (b, y) gives (table_schema IN ('a') OR (table_schema = 'b' AND table_name IN ('x', 'y'))).
// Unlike scope_filter, it compares the columns as stored, without lower().
SqlText catalog_filter(const CatalogScope& scope, std::string_view schema_column) {
    if (scope.whole) return std::string("TRUE");
    std::vector<std::string> clauses;
    if (!scope.schemas.empty()) {
        auto list = quote_literals(scope.schemas);
        if (!list) return list;
        clauses.push_back(fmt::format("{} IN ({})", schema_column, *list));
    }
    // Gathering by schema gives one clause per schema, whatever order the pairs come in.
    std::map<std::string, std::vector<std::string>> by_schema;
    for (const auto& [schema, table] : scope.tables) by_schema[schema].push_back(table);
    for (const auto& [schema, tables] : by_schema) {
        // A list of one name renders as a single quoted literal, which fits the equals sign below.
        auto quoted_schema = quote_literals({schema});
        if (!quoted_schema) return quoted_schema;
        auto list = quote_literals(tables);
        if (!list) return list;
        clauses.push_back(fmt::format("({} = {} AND table_name IN ({}))", schema_column, *quoted_schema, *list));
    }
    // Nothing selected must match nothing; FALSE keeps the statement valid and returns no rows.
    if (clauses.empty()) return std::string("FALSE");
    return fmt::format("({})", fmt::join(clauses, " OR "));
}

SqlText tables_sql(const Scope& scope) {
    return one_filter(scope, kTables, "table_catalog", "table_schema", "table_name");
}
SqlText columns_sql(const Scope& scope) {
    return one_filter(scope, kColumns, "table_catalog", "table_schema", "table_name");
}
SqlText lineage_sql(const Scope& scope) { return two_filters(scope, kLineage); }
SqlText keys_sql(const Scope& scope) {
    // The alias is required: kKeys joins key_column_usage twice, so a bare table_catalog would be
    // ambiguous.
    return one_filter(scope, kKeys, "kcu.table_catalog", "kcu.table_schema", "kcu.table_name");
}
SqlText column_lineage_sql(const Scope& scope) { return two_filters(scope, kColumnLineage); }
SqlText column_tags_sql(const Scope& scope) {
    // The tag views name these columns differently from the tables view.
    return one_filter(scope, kColumnTags, "catalog_name", "schema_name", "table_name");
}
SqlText column_masks_sql(const Scope& scope) {
    return one_filter(scope, kColumnMasks, "table_catalog", "table_schema", "table_name");
}
SqlText freshness_sql(const Scope& scope) {
    return one_filter(scope, kFreshness, "table_catalog", "table_schema", "table_name");
}
SqlText usage_sql(const Scope& scope) { return two_filters(scope, kUsage); }
SqlText job_runs_sql(const Scope& scope) { return window_only(scope, kJobRuns); }
SqlText cost_sql(const Scope& scope) { return window_only(scope, kCost); }

// No validate_scope here, as a CatalogScope has no day window and an empty one is handled by the
// filter. A bad catalog name is reported before a bad schema or table.
SqlText catalog_tables_sql(const CatalogScope& scope) {
    auto catalog = quote_catalog(scope.name);
    if (!catalog) return catalog;
    auto filter = catalog_filter(scope, "table_schema");
    if (!filter) return filter;
    return filled(kCatalogTables, {{"catalog", *catalog}, {"filter", *filter}});
}

SqlText catalog_columns_sql(const CatalogScope& scope) {
    auto catalog = quote_catalog(scope.name);
    if (!catalog) return catalog;
    auto filter = catalog_filter(scope, "table_schema");
    if (!filter) return filter;
    return filled(kCatalogColumns, {{"catalog", *catalog}, {"filter", *filter}});
}

// The same selection is rendered for both spellings of the schema column; table_name is called the
// same in all three views.
SqlText catalog_tags_masks_sql(const CatalogScope& scope) {
    auto catalog = quote_catalog(scope.name);
    if (!catalog) return catalog;
    auto tags = catalog_filter(scope, "schema_name");
    if (!tags) return tags;
    auto masks = catalog_filter(scope, "table_schema");
    if (!masks) return masks;
    return filled(kCatalogTagsMasks, {{"catalog", *catalog}, {"tags_filter", *tags}, {"masks_filter", *masks}});
}

// Needs two characters after trimming. Inner spaces become wildcards, so "Sales ord" searches for
// '%sales%ord%'. A percent sign typed by the user is refused, which is why the check must run
// before the spaces are replaced. The limit goes in as given, without an upper bound.
SqlText search_sql(std::string_view text, std::uint32_t limit) {
    std::string pattern = trimmed_lower(text);
    const bool valid =
        pattern.size() >= 2 && std::ranges::all_of(pattern, [](char c) { return is_name_char(c, true) || c == ' '; });
    if (!valid) return std::unexpected(model::CoreError::invalid("search for at least two letters, digits, _ - or ."));
    for (char& c : pattern)
        if (c == ' ') c = '%';
    const std::string most = std::to_string(limit);
    return filled(kSearch, {{"pattern", pattern}, {"limit", most}});
}

// Builds the texts in a fixed order and then picks them by index, so a builder added to the list
// must go at the end or the indexes below must shift with it. The builders share one signature,
// which the braced list needs to deduce its type. One failure ends the script, so no partial
// document is returned.
SqlText offline_script(const Scope& scope) {
    std::vector<std::string> texts;
    for (auto builder : {tables_sql, columns_sql, lineage_sql, keys_sql, column_lineage_sql, column_tags_sql,
                         column_masks_sql, freshness_sql, usage_sql, job_runs_sql, cost_sql}) {
        auto text = builder(scope);
        if (!text) return text;
        texts.push_back(std::move(*text));
    }
    // The two name queries are constants without a filter and so are not among the indexed texts.
    // The values are views into local strings, which stay alive until filled has copied them.
    return filled(kScript, {{"tables", texts[0]},
                            {"columns", texts[1]},
                            {"lineage", texts[2]},
                            {"job_names", kJobNamesSql},
                            {"pipeline_names", kPipelineNamesSql},
                            {"keys", texts[3]},
                            {"column_lineage", texts[4]},
                            {"column_tags", texts[5]},
                            {"column_masks", texts[6]},
                            {"freshness", texts[7]},
                            {"usage", texts[8]},
                            {"job_runs", texts[9]},
                            {"cost", texts[10]}});
}

} // namespace quav::core::databricks
