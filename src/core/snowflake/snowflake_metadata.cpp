/*
 * Turns the JSON answers of Snowflake statements into column names and rows of optional text, and
 * builds the SQL texts that ask for them. Database names enter the SQL in one of two forms:
 * snowflake_quoted_name for a statement that addresses one database, snowflake_database_list for
 * the account_usage statements that filter on several. The statement builders insert their
 * argument as it comes, so a raw name has to go through one of these two first. No state is kept
 * between calls.
 */
#include "core/snowflake/snowflake_metadata.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

namespace quav::core::snowflake {

namespace {

// Both lists carry their own parentheses and stand directly after "in". Snowflake compares strings
// by case, so the spelling of each domain matters.
constexpr std::string_view kAccessDomains =
    "('Table','View','Materialized view','External table','Dynamic table','Stage')";
// Narrower than the list above: views and stages are no tables to count reads and writes for.
constexpr std::string_view kUsageDomains = "('Table','Materialized view','External table','Dynamic table')";

// Only the header is lower-cased, so name must be given in lower case. The first matching column
// wins. A missing column, a short row, a NULL and an empty cell all come back as empty text.
std::string cell_of_column(const StatementRows& rows, const ResultRows::Row& row, std::string_view name) {
    for (std::size_t at = 0; at < rows.columns.size(); ++at) {
        if (base::ascii_lower(rows.columns[at]) != name) continue;
        // A row may hold fewer cells than there are columns, so the index is checked before the
        // cell is read.
        if (at >= row.size() || !row[at]) return {};
        return std::string(*row[at]);
    }
    return {};
}

} // namespace

// An entry without a string name takes no place in the result: the names "table_name", 3 and
// "Row_Count" give two names. Anything but an array gives none.
std::vector<std::string> collect_json_names(const base::json::Value& row_type) {
    std::vector<std::string> names;
    if (!row_type.is_array()) return names;
    for (const auto& item : row_type) {
        if (!item.is_object()) continue;
        const auto name = item.find("name");
        if (name != item.end() && name->is_string())
            names.push_back(base::to_upper(name->get_ref<const std::string&>()));
    }
    return names;
}

// Adds to the rows already there, so one vector can gather several answers. Data that is not an
// array leaves it unchanged.
void collect_result_rows(const base::json::Value& data, std::vector<StatementRow>& rows) {
    if (!data.is_array()) return;
    rows.reserve(rows.size() + data.size());
    for (const auto& item : data) {
        // The row is added before the item is looked at, so an item that is no array still counts
        // as a row.
        StatementRow& row = rows.emplace_back();
        if (!item.is_array()) continue;
        row.reserve(item.size());
        for (const auto& cell : item) {
            if (cell.is_string()) row.emplace_back(cell.get_ref<const std::string&>());
            else row.emplace_back(std::nullopt);
        }
    }
}

// The same cell rules for the other row store, which is filled in sequence: start_row opens a row
// and the cells that follow belong to it.
void collect_result_rows(const base::json::Value& data, ResultRows& rows) {
    if (!data.is_array()) return;
    for (const auto& item : data) {
        rows.start_row();
        if (!item.is_array()) continue;
        for (const auto& cell : item) {
            if (cell.is_string()) rows.add_cell(cell.get_ref<const std::string&>());
            else rows.add_null();
        }
    }
}

std::vector<std::string> user_snowflake_databases(const StatementRows& listing) {
    std::vector<std::string> names;
    for (const ResultRows::Row row : listing.rows) {
        // An empty name covers a NULL cell and a listing without a name column alike. SNOWFLAKE is
        // matched whole and the sample databases by prefix, so SNOWFLAKE_SAMPLE_DATA is dropped
        // while "snowflake" stays.
        std::string name = cell_of_column(listing, row, "name");
        // Snowflake's own databases hold no user tables; the comparison is exact on purpose.
        if (name.empty() || name == "SNOWFLAKE" || name.starts_with("SNOWFLAKE_SAMPLE")) continue;
        names.push_back(std::move(name));
    }
    return names;
}

// The result includes the outer quotes and must not be quoted again: my"db becomes "my""db".
std::string snowflake_quoted_name(std::string_view database) {
    std::string quoted = "\"";
    for (const char c : database) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// For example, it's becomes 'it''s'. Both characters are doubled in one pass, so neither doubling
// can act on the other's output.
std::string snowflake_string_literal(std::string_view text) {
    std::string literal = "'";
    for (const char c : text) {
        // Snowflake reads a backslash in a string as an escape: doubling only the quote would let
        // a name ending in one close the string early.
        if (c == '\'' || c == '\\') literal += c;
        literal += c;
    }
    literal += '\'';
    return literal;
}

// Needs at least one name: an empty vector gives empty text, which would leave "in ()" in the
// statement.
std::string snowflake_database_list(const std::vector<std::string>& databases) {
    std::string list;
    for (const std::string& name : databases) {
        // Testing the text is enough to find the first entry, since even an empty name adds its
        // two quotes.
        if (!list.empty()) list += ',';
        list += snowflake_string_literal(name);
    }
    return list;
}

// Each database has its own information_schema, so this runs once per database. The filter leaves
// out that schema's own views.
std::string tables_sql(std::string_view quoted) {
    return fmt::format("select table_catalog, table_schema, table_name, table_type, comment, row_count from "
                       "{}.information_schema.tables where table_schema <> 'INFORMATION_SCHEMA'",
                       quoted);
}

// Has no "order by", so the order of a table's columns has to be taken from ordinal_position, not
// from the order of the rows.
std::string columns_sql(std::string_view quoted) {
    return fmt::format("select table_catalog, table_schema, table_name, column_name, ordinal_position, data_type, "
                       "character_maximum_length, numeric_precision, numeric_scale, is_nullable, comment from "
                       "{}.information_schema.columns where table_schema <> 'INFORMATION_SCHEMA'",
                       quoted);
}

std::string imported_keys_sql(std::string_view quoted) {
    return fmt::format("show imported keys in database {}", quoted);
}
std::string primary_keys_sql(std::string_view quoted) {
    return fmt::format("show primary keys in database {}", quoted);
}

std::string procedures_sql(std::string_view quoted) {
    return fmt::format("select procedure_catalog, procedure_schema, procedure_name, procedure_language, "
                       "procedure_definition from {}.information_schema.procedures",
                       quoted);
}

std::string tasks_sql(std::string_view quoted) { return fmt::format("show tasks in database {}", quoted); }
std::string dynamic_tables_sql(std::string_view quoted) {
    return fmt::format("show dynamic tables in database {}", quoted);
}

// The list is used twice, so a dependency that crosses databases is found from either end: with
// only 'A' listed, both A on B and B on A are returned.
std::string object_dependencies_sql(std::string_view list) {
    return fmt::format(
        "select referenced_database, referenced_schema, referenced_object_name, referenced_object_domain, "
        "referencing_database, referencing_schema, referencing_object_name, referencing_object_domain from "
        "snowflake.account_usage.object_dependencies where referencing_database in ({0}) or referenced_database in "
        "({0})",
        list);
}

// account_usage keeps rows of dropped columns; "deleted is null" leaves the current ones.
std::string column_ids_sql(std::string_view list) {
    return fmt::format("select table_catalog, table_schema, table_name, column_name, column_id, table_id from "
                       "snowflake.account_usage.columns where deleted is null and table_catalog in ({})",
                       list);
}

// Seconds are averaged first and then turned into minutes with one decimal: runs of 90 and 150
// seconds average 120, so 2.0. "group by 1, 2, 3" goes by position and must follow changes to the
// select list.
std::string task_runs_sql(std::string_view list) {
    return fmt::format(
        "select database_name, schema_name, name, count(*) as runs, round(avg(datediff('second', "
        "query_start_time, completed_time)) / 60, 1) as avg_minutes from snowflake.account_usage.task_history "
        "where scheduled_time > dateadd(day, -30, current_timestamp()) and state = 'SUCCEEDED' and database_name "
        "in ({}) group by 1, 2, 3",
        list);
}

// The two flattens pair each object read with each object written by the same query, so three
// sources and two targets give up to six pairs. The part of an object name before the first dot is
// matched against the list. The minus sign is in the text, so days is passed as a positive number.
// Sorting before the limit keeps the most frequent pairs.
std::string access_history_sql(std::uint32_t days, std::string_view list) {
    return fmt::format(
        R"(select src.value:"objectName"::string as source_object, src.value:"objectDomain"::string as source_domain, tgt.value:"objectName"::string as target_object, tgt.value:"objectDomain"::string as target_domain, count(*) as queries, max(ah.user_name) as last_user from snowflake.account_usage.access_history ah, lateral flatten(input => ah.direct_objects_accessed) src, lateral flatten(input => ah.objects_modified) tgt where ah.query_start_time > dateadd(day, -{0}, current_timestamp()) and src.value:"objectName"::string <> tgt.value:"objectName"::string and src.value:"objectDomain"::string in {1} and tgt.value:"objectDomain"::string in {1} and (split_part(src.value:"objectName"::string, '.', 1) in ({2}) or split_part(tgt.value:"objectName"::string, '.', 1) in ({2})) group by 1, 2, 3, 4 order by queries desc limit 20000)",
        days, kAccessDomains, list);
}

// One half counts reads, the other finds the last write, and each fills the columns it lacks with
// 0 or null. The outer sum and max merge them: (5, 2, t1, null) and (0, 0, null, t2) become 5, 2,
// t1, t2. "union all" matches by position, so both halves must keep the same column order. A table
// that was only written still appears, with 0 reads.
std::string table_usage_sql(std::uint32_t days, std::string_view list) {
    return fmt::format(
        R"(select object_name, sum(reads) as reads, max(readers) as readers, max(last_read) as last_read, max(last_write) as last_write from (         select f.value:"objectName"::string as object_name, count(*) as reads, count(distinct ah.user_name) as readers, max(ah.query_start_time) as last_read, null as last_write          from snowflake.account_usage.access_history ah, lateral flatten(input => ah.base_objects_accessed) f          where ah.query_start_time > dateadd(day, -{0}, current_timestamp()) and f.value:"objectDomain"::string in {1}          and split_part(f.value:"objectName"::string, '.', 1) in ({2}) group by 1          union all          select f.value:"objectName"::string, 0, 0, null, max(ah.query_start_time)          from snowflake.account_usage.access_history ah, lateral flatten(input => ah.objects_modified) f          where ah.query_start_time > dateadd(day, -{0}, current_timestamp()) and f.value:"objectDomain"::string in {1}          and split_part(f.value:"objectName"::string, '.', 1) in ({2}) group by 1         ) group by 1)",
        days, kUsageDomains, list);
}

} // namespace quav::core::snowflake
