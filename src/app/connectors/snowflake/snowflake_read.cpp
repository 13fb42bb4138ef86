/*
 * Sends a scan's statements one after another on one signed-in client and gathers the raw answers
 * in a single metadata value. A read wrapped in TRY hands its error to the caller and drops what
 * was gathered so far, while one passed to keep_or_warn leaves a warning and lets the scan go on.
 * The database names have to be known first: the per-database statements quote them one by one,
 * and the account-wide ones take them as one list.
 */
#include "app/connectors/snowflake/snowflake_read.hpp"

#include "base/try.hpp"
#include "core/model/core_error.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::app::connectors::snowflake {

namespace {

using core::model::CoreError;
using core::model::CoreResult;
using core::snowflake::SnowflakeMetadata;
using core::snowflake::StatementRows;

// An optional read: its rows, or a warning that names what is missing and why.
void keep_or_warn(CoreResult<StatementRows> outcome, std::vector<StatementRows>& into, SnowflakeMetadata& metadata,
                  const std::string& warning) {
    // A failed read adds no entry, so positions in the list need not match databases: when the
    // foreign keys of one of two databases fail, three key entries remain, not four.
    if (outcome) into.push_back(std::move(*outcome));
    else metadata.warnings.push_back(fmt::format(fmt::runtime(warning), core::model::fmt_core_error(outcome.error())));
}

// For an account-wide read, which has one answer: on failure the optional stays empty, which tells
// a failed read from one without rows.
void keep_or_warn(CoreResult<StatementRows> outcome, std::optional<StatementRows>& into, SnowflakeMetadata& metadata,
                  const std::string& warning) {
    if (outcome) into = std::move(*outcome);
    else metadata.warnings.push_back(fmt::format(fmt::runtime(warning), core::model::fmt_core_error(outcome.error())));
}

// A database's name is the user's text: it goes into a warning as a value, never as a pattern.
std::string per_database(std::string_view database, std::string_view what) {
    std::string escaped;
    for (const char c : database) {
        // Braces are doubled because keep_or_warn formats the text again: a database a{b gives
        // "a{{b: tasks unavailable ({})", and the second pass prints a{b and fills in the error.
        if (c == '{' || c == '}') escaped += c;
        escaped += c;
    }
    return fmt::format("{}: {} unavailable ({{}})", escaped, what);
}

} // namespace

CoreResult<std::vector<std::string>> list_snowflake_databases(const core::snowflake::Connection& connection,
                                                              const SnowflakeSignIn& sign_in) {
    auto client = TRY(snowflake_authorize(connection, sign_in));
    return list_snowflake_databases(client);
}

CoreResult<std::vector<std::string>> list_snowflake_databases(SnowflakeClient& client) {
    auto listing = TRY(snowflake_execute(client, "show databases"));
    auto names = core::snowflake::user_snowflake_databases(listing);
    // Byte order puts upper case first, so SALES comes before analytics; a scan without chosen
    // databases reads them in this order.
    std::ranges::sort(names);
    return names;
}

// Chosen databases are read in the order given, neither filtered nor sorted, so a system database
// can be named on purpose.
CoreResult<SnowflakeMetadata> read_snowflake_metadata(const core::snowflake::Connection& connection,
                                                      const core::snowflake::ScanOptions& options,
                                                      const SnowflakeProgress& progress,
                                                      const SnowflakeSignIn& sign_in) {
    const auto report = [&](const std::string& text) {
        // The callback may be empty, and calling an empty std::function would throw.
        if (progress) progress(text);
    };
    auto client = TRY(snowflake_authorize(connection, sign_in));
    SnowflakeMetadata metadata{.account = client.account_host};

    std::vector<std::string> databases = options.databases;
    if (databases.empty()) {
        // On the scan's own client: one sign-in, one connection for the listing and the reads.
        databases = TRY(list_snowflake_databases(client));
    }

    namespace sql = core::snowflake;
    for (const std::string& database : databases) {
        const std::string quoted = sql::snowflake_quoted_name(database);
        report(fmt::format("Reading {}…", database));
        // Tables and columns get one entry per database or the scan ends, so entry i of either
        // belongs to database i.
        metadata.tables.push_back(TRY(snowflake_execute(client, sql::tables_sql(quoted))));
        report(fmt::format("Reading {} in {}…", "columns", database));
        metadata.columns.push_back(TRY(snowflake_execute(client, sql::columns_sql(quoted))));

        report(fmt::format("Reading {} in {}…", "keys", database));
        // Foreign and primary keys share one list, with up to two entries per database.
        keep_or_warn(snowflake_execute(client, sql::imported_keys_sql(quoted)), metadata.keys, metadata,
                     per_database(database, "foreign keys"));
        keep_or_warn(snowflake_execute(client, sql::primary_keys_sql(quoted)), metadata.keys, metadata,
                     per_database(database, "primary keys"));
        report(fmt::format("Reading {} in {}…", "procedures", database));
        keep_or_warn(snowflake_execute(client, sql::procedures_sql(quoted)), metadata.procedures, metadata,
                     per_database(database, "procedures"));
        report(fmt::format("Reading {} in {}…", "tasks", database));
        keep_or_warn(snowflake_execute(client, sql::tasks_sql(quoted)), metadata.tasks, metadata,
                     per_database(database, "tasks"));
        // Dynamic tables are newer than most accounts' grants; their absence says nothing.
        if (auto dynamic = snowflake_execute(client, sql::dynamic_tables_sql(quoted)))
            metadata.dynamic_tables.push_back(std::move(*dynamic));
    }
    // Reached when the listing held no user databases: the statements below would have no names to
    // ask for.
    if (databases.empty()) return metadata;

    const std::string list = sql::snowflake_database_list(databases);
    if (options.dependencies) {
        report("Reading object dependencies…");
        keep_or_warn(
            snowflake_execute(client, sql::object_dependencies_sql(list)), metadata.object_dependencies, metadata,
            "Object dependencies unavailable; grant IMPORTED PRIVILEGES on the SNOWFLAKE database to read them ({})");
        report("Reading stable column ids…");
        keep_or_warn(snowflake_execute(client, sql::column_ids_sql(list)), metadata.column_ids, metadata,
                     "Stable column ids unavailable, so data assessments can only propose renames ({})");
        // A database whose tasks read failed has no entry here and so counts as having none; run
        // times are asked for only if some task was found.
        const bool any_task =
            std::ranges::any_of(metadata.tasks, [](const StatementRows& rows) { return !rows.rows.empty(); });
        if (any_task) {
            report("Reading task run times…");
            keep_or_warn(snowflake_execute(client, sql::task_runs_sql(list)), metadata.task_runs, metadata,
                         "Task run times unavailable ({})");
        }
    }
    if (options.lineage_days > 0) {
        report(fmt::format("Reading {} days of access history…", options.lineage_days));
        keep_or_warn(snowflake_execute(client, sql::access_history_sql(options.lineage_days, list)),
                     metadata.access_history, metadata,
                     "Access history unavailable (Enterprise edition and ACCOUNT_USAGE access needed): {}");
        report("Reading when each table was last used…");
        keep_or_warn(snowflake_execute(client, sql::table_usage_sql(options.lineage_days, list)), metadata.table_usage,
                     metadata, "Table usage unavailable ({})");
        // The day count is kept only with the usage rows it describes, so a refused read does not
        // look like a period without use.
        if (metadata.table_usage) metadata.usage_days = options.lineage_days;
    }
    return metadata;
}

} // namespace quav::app::connectors::snowflake
