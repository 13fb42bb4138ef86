/*
 * Turns the table names that BI tools report into table elements of an import and returns their
 * ids. A Tableau item is first split into database, schema and table, then goes the way of any
 * other name: quotes are stripped, the platform text picks a row, and the row's route decides how
 * the server and the defaults are filled in. The remaining functions read Looker tiles and named
 * JSON items into plain lists. No state is kept between calls; new elements go into the
 * accumulator the caller passes.
 */
#include "core/sources/bi_platforms.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/shared_routines.hpp"
#include "core/merge/import_builders.hpp"
#include "core/services/service_settings.hpp"

#include <fmt/format.h>

#include <array>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::Value;
using model::ElementKind;

enum class Route : std::uint8_t { unity_catalog, bigquery, sql };

struct PlatformRow {
    std::string_view word;
    Route route;
    // Read on the sql route alone; the BigQuery branch passes its own kind.
    ElementKind host_kind;
    // Starts the technology text, as in "Redshift table". The Snowflake host rule also compares
    // it, so a changed label there would change table ids.
    std::string_view label;
};

// The first row whose word the lower-cased platform text holds decides; order matters:
// "azure_sql_dw" must meet the Synapse row before the plain "azure" one.
constexpr auto kPlatforms = std::to_array<PlatformRow>({
    {"databricks", Route::unity_catalog, ElementKind::server, ""},
    {"spark", Route::unity_catalog, ElementKind::server, ""},
    {"bigquery", Route::bigquery, ElementKind::data_warehouse, ""},
    {"snowflake", Route::sql, ElementKind::data_warehouse, "Snowflake"},
    {"redshift", Route::sql, ElementKind::data_warehouse, "Redshift"},
    {"postgres", Route::sql, ElementKind::server, "PostgreSQL"},
    {"mysql", Route::sql, ElementKind::server, "MySQL"},
    {"oracle", Route::sql, ElementKind::server, "Oracle"},
    {"synapse", Route::sql, ElementKind::data_warehouse, "Azure Synapse"},
    {"azure_sql_dw", Route::sql, ElementKind::data_warehouse, "Azure Synapse"},
    {"sqlserver", Route::sql, ElementKind::server, "SQL Server"},
    {"azure", Route::sql, ElementKind::server, "SQL Server"},
    {"mssql", Route::sql, ElementKind::server, "SQL Server"},
    {"teradata", Route::sql, ElementKind::data_warehouse, "Teradata"},
});
// Stands apart from the table because an empty word is found in every text, so as a row it would
// hide all rows after it.
constexpr PlatformRow kOtherPlatform{"", Route::sql, ElementKind::server, "Database"};

// Matching is by substring, so a dialect such as "bigquery_looker" still meets the BigQuery row.
// The returned reference stays valid because the rows have static storage.
const PlatformRow& platform_row(std::string_view platform) {
    const std::string lower = base::ascii_lower(platform);
    for (const PlatformRow& row : kPlatforms)
        if (lower.find(row.word) != std::string::npos) return row;
    return kOtherPlatform;
}

bool is_quote_mark(char c) { return c == '[' || c == ']' || c == '"' || c == '`'; }

// Strips a run of quote marks from each end, paired or not: "[Orders]" gives "Orders". Blanks are
// trimmed before the marks, so blanks inside the quotes stay.
std::string clean_name(std::string_view text) {
    std::string_view trimmed = base::trim_white_space(text);
    while (!trimmed.empty() && is_quote_mark(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && is_quote_mark(trimmed.back())) trimmed.remove_suffix(1);
    return std::string(trimmed);
}

} // namespace

std::vector<std::string> split_quoted_sql_name(std::string_view text) {
    const std::string_view trimmed = base::trim_white_space(text);
    std::vector<std::string> parts;
    std::string current;
    // The mark that ends the open quote, or 0 outside quotes; until it is met, dots count as text.
    char closing = 0;
    for (const char c : trimmed) {
        if (closing != 0) {
            if (c == closing) closing = 0;
            else current += c;
            continue;
        }
        // A "]" without an open "[" reaches the last branch as text, so "x]y.z" gives "x]y" and
        // "z".
        if (c == '"' || c == '`') closing = c;
        else if (c == '[') closing = ']';
        else if (c == '.') parts.push_back(std::exchange(current, {}));
        else current += c;
    }
    parts.push_back(std::move(current));
    // A single part can hold a dot only when a quote covered it, as in "`project.dataset.table`"
    // or after a quote that never closes.
    if (parts.size() == 1 && parts.front().find('.') != std::string::npos) {
        std::vector<std::string> pieces;
        // Views the string inside parts, which must stay unchanged until the pieces are copied
        // out.
        std::string_view rest = parts.front();
        for (std::size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
            pieces.emplace_back(rest.substr(0, dot));
            rest.remove_prefix(dot + 1);
        }
        pieces.emplace_back(rest);
        return pieces;
    }
    std::erase_if(parts, [](const std::string& part) { return part.empty(); });
    return parts;
}

std::optional<std::string> bi_connection_platform(merge::ImportAccumulator& accumulator, const BiTableName& name) {
    const std::string host = clean_name(name.host);
    const std::string database = clean_name(name.database);
    const std::string schema = clean_name(name.schema);
    const std::string table = clean_name(name.table);
    if (table.empty()) return std::nullopt;
    const PlatformRow& row = platform_row(name.platform);
    if (row.route == Route::unity_catalog) {
        // A table named without a catalog goes under "hive_metastore": schema "sales" and table
        // "orders" give "hive_metastore.sales.orders".
        const std::string catalog = database.empty() ? std::string("hive_metastore") : database;
        return merge::add_uc_schema(accumulator, fmt::format("{}.{}.{}", catalog, schema, table), "Delta table");
    }
    // The server is a constant here, so the host is ignored and may be empty.
    if (row.route == Route::bigquery)
        return merge::ensure_sql_object(accumulator, services::BIGQUERY_SERVER, ElementKind::data_warehouse, database,
                                        schema, table, "BigQuery table");
    // On this route the host names the server, so without one there is nothing to attach the table
    // to.
    if (host.empty()) return std::nullopt;
    std::string server = host;
    // A bare account name such as "acme" becomes a full host name; a host that already has a dot
    // is kept, so both spellings can lead to one server.
    if (row.label == "Snowflake" && server.find('.') == std::string::npos) server += services::SNOWFLAKE_ACCOUNT_SUFFIX;
    // The defaults hold for every sql platform: a table with neither name lands in "default" and
    // "dbo".
    return merge::ensure_sql_object(accumulator, server, row.host_kind, database.empty() ? "default" : database,
                                    schema.empty() ? "dbo" : schema, table, fmt::format("{} table", row.label));
}

std::optional<std::string> tableau_table_reference(merge::ImportAccumulator& accumulator, const Value& upstream) {
    const Value& database = base::json::member_or_null(upstream, "database");
    const std::string database_name = json_text_or_empty(database, "name");
    const auto parts = split_quoted_sql_name(json_text_or_empty(upstream, "fullName"));
    std::string db = database_name;
    std::string schema;
    std::string table;
    // Two parts are schema and table, so the database object's name is kept.
    if (parts.size() == 2) {
        schema = parts[0];
        // unused
        table = parts[1];
    } else if (parts.size() == 3) {
        db = parts[0];
        schema = parts[1];
        table = parts[2];
    } else {
        // With any other count, such as the four parts of "a.b.c.d", the full name is ignored and
        // the item's own fields are used.
        schema = json_text_or_empty(upstream, "schema");
        table = json_text_or_empty(upstream, "name");
    }
    const std::string platform = json_text_or_empty(database, "connectionType");
    const std::string host = json_text_or_empty(database, "hostName");
    return bi_connection_platform(accumulator,
                                  {.platform = platform, .host = host, .database = db, .schema = schema, .table = table});
}

std::set<std::string> dashboard_explores(const std::vector<Value>& tiles) {
    std::set<std::string> explores;
    for (const Value& tile : tiles)
        if (auto explore = connectors::looker_explore_id(tile)) explores.insert(std::move(*explore));
    return explores;
}

std::vector<std::string> collect_json_item_labels(const Value& items) {
    std::vector<std::string> labels;
    if (!items.is_array()) return labels;
    // Nameless items keep their place, so label i belongs to item i.
    for (const Value& item : items) labels.push_back(json_text_or_empty(item, "name"));
    return labels;
}

std::string joined_item_labels(const Value& items) {
    std::string joined;
    const auto labels = collect_json_item_labels(items);
    // Empty labels still get their separator: "a", "" and "c" give "a, , c".
    for (std::size_t i = 0; i < labels.size(); ++i) joined += (i == 0 ? "" : ", ") + labels[i];
    return joined;
}

} // namespace quav::core::sources
