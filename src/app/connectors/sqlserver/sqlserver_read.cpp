/*
 * Reads the catalog of the chosen databases over a single connection and maps it into an import.
 * The linked servers come first, then each database, then uptime and Agent jobs, and mapping
 * starts after the connection is closed. A failed connect is returned as an error; later statement
 * failures leave gaps in the catalog, many of them with a warning. ScanStatements is shared by all
 * the reads and remembers a lost connection, which ends the reading but keeps what was gathered.
 */
#include "app/connectors/sqlserver/sqlserver_read.hpp"

#include "app/connectors/sqlserver/sqlserver_connection.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/sqlserver/connection_text.hpp"
#include "core/sqlserver/sqlserver_mapping.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <variant>

namespace quav::app::connectors::sqlserver {

namespace {

namespace sql = core::sqlserver;
using core::connectors::SqlRows;
using core::model::CoreError;
using core::model::CoreResult;

constexpr std::string_view kLinkedServers = "SELECT name, data_source FROM sys.servers WHERE is_linked = 1";
// DATEDIFF counts midnights crossed, not full 24-hour spans: a server started at 23:00 and read at
// 01:00 reports 1.
constexpr std::string_view kUptime =
    "SELECT CAST(DATEDIFF(day, sqlserver_start_time, SYSDATETIME()) AS NVARCHAR(10)) FROM sys.dm_os_sys_info";
constexpr std::string_view kJobSteps =
    "SELECT j.name, s.step_name, s.subsystem, s.database_name, s.command FROM msdb.dbo.sysjobs j JOIN "
    "msdb.dbo.sysjobsteps s ON s.job_id = j.job_id WHERE j.enabled = 1";
// A job with two enabled schedules gives two rows, and a job with none gives no row.
constexpr std::string_view kJobSchedules =
    "SELECT j.name, CAST(sc.freq_type AS varchar(12)), CAST(sc.freq_interval AS varchar(12)), "
    "CAST(sc.freq_subday_type AS varchar(12)), CAST(sc.freq_subday_interval AS varchar(12)), "
    "CAST(sc.active_start_time AS varchar(12)) FROM msdb.dbo.sysjobs j JOIN msdb.dbo.sysjobschedules js ON js.job_id "
    "= j.job_id JOIN msdb.dbo.sysschedules sc ON sc.schedule_id = js.schedule_id WHERE j.enabled = 1 AND sc.enabled = 1";
constexpr std::string_view kTimeZone = "SELECT CURRENT_TIMEZONE_ID()";
// Yields text such as UTC+02:00, an offset in place of a zone name.
constexpr std::string_view kTimeZoneOffset = "SELECT 'UTC' + DATENAME(TZOFFSET, SYSDATETIMEOFFSET())";

// One statement at a time on the scan's connection; once the connection is gone nothing more is
// sent, and the loss is reported once.
class ScanStatements {
public:
    ScanStatements(platform::SqlServerClient& client, sql::SqlServerCatalog& catalog)
        : client_(client), catalog_(catalog) {}

    // A failure that leaves the client dead sets lost_ and adds the one warning about it. Later
    // calls return an error without reaching the client, so callers test lost() before adding a
    // warning of their own.
    CoreResult<SqlRows> run(std::string_view statement) {
        if (lost_) return std::unexpected(CoreError::sql_server("the connection was lost"));
        auto rows = sqlserver_query_rows(client_, std::string(statement));
        if (!rows && client_.dead()) {
            lost_ = true;
            catalog_.warnings.push_back("Lost the connection to SQL Server (" +
                                        core::model::fmt_core_error(rows.error()) +
                                        "); what was not read yet is left out.");
        }
        return rows;
    }
    [[nodiscard]] bool lost() const { return lost_; }

private:
    platform::SqlServerClient& client_;
    sql::SqlServerCatalog& catalog_;
    bool lost_ = false;
};

// No rows, no cells and a NULL all come back as empty text, the same as a cell that is really
// empty.
std::string first_cell(const SqlRows& rows) {
    if (rows.empty() || rows[0].empty() || !rows[0][0]) return {};
    return std::string(*rows[0][0]);
}

// Accepts a whole number only. from_chars takes no leading plus, so one is stripped: "+12" gives
// 12. "-3", "12a", empty text and 4294967296, which is one past the 32-bit range, give nullopt.
std::optional<std::uint32_t> day_count(std::string_view text) {
    text = base::trim_white_space(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The labels must match those of sqlserver_catalog_queries. An unlisted label falls through to
// dependencies, and a repeated label would replace the rows stored before it.
SqlRows& rows_for(sql::SqlServerDatabaseRows& database, std::string_view label) {
    if (label == "objects") return database.objects;
    if (label == "columns") return database.columns;
    if (label == "primary keys") return database.primary_keys;
    if (label == "foreign keys") return database.foreign_keys;
    if (label == "procedures and views") return database.modules;
    return database.dependencies;
}

// Runs the catalog statements one by one, then the usage query. A failed statement leaves its rows
// empty and the next one still runs, unless the connection is gone.
void read_database(ScanStatements& runner, sql::SqlServerCatalog& catalog, const std::string& name,
                   const ScanProgress& progress) {
    sql::SqlServerDatabaseRows database{.name = name};
    for (auto& statement : sql::sqlserver_catalog_queries(name)) {
        if (runner.lost()) break;
        progress(name + ": reading " + statement.label + "\u2026");
        auto rows = runner.run(statement.sql);
        if (rows) {
            rows_for(database, statement.label) = std::move(*rows);
            continue;
        }
        // Without its object list the database is marked as unread, even if its other statements
        // succeed.
        if (statement.label == "objects") database.objects_read = false;
        if (runner.lost()) break;
        catalog.warnings.push_back(name + ": could not read " + statement.label + " (" +
                                   core::model::fmt_core_error(rows.error()) + ").");
    }
    if (!runner.lost()) {
        progress(name + ": reading when each table was last used\u2026");
        auto usage = runner.run(sql::sqlserver_usage_query(name));
        if (usage) {
            database.usage = std::move(*usage);
        } else if (!runner.lost()) {
            catalog.warnings.push_back(name + ": table usage unavailable; it needs VIEW SERVER STATE (" +
                                       core::model::fmt_core_error(usage.error()) + ").");
        }
    }
    // Half a database is no root: what was not read would turn stale in the merge.
    if (runner.lost()) database.objects_read = false;
    // Added even after a loss, with objects_read false, so the catalog still names the database
    // that was being read.
    catalog.databases.push_back(std::move(database));
}

// An error or a blank answer moves on to the next statement; the result is empty when neither
// gives a zone.
std::string time_zone(ScanStatements& runner) {
    for (const std::string_view statement : {kTimeZone, kTimeZoneOffset}) {
        auto rows = runner.run(statement);
        if (!rows) continue;
        const std::string zone(base::trim_white_space(first_cell(*rows)));
        if (!zone.empty()) return zone;
    }
    return {};
}

void read_agent(ScanStatements& runner, sql::SqlServerCatalog& catalog, const ScanProgress& progress) {
    progress("Reading SQL Agent jobs\u2026");
    auto steps = runner.run(kJobSteps);
    if (steps) {
        catalog.job_steps = std::move(*steps);
    } else if (!runner.lost()) {
        catalog.warnings.emplace_back("SQL Agent jobs not available (Azure SQL Database, or no access to msdb).");
    }
    // Schedules are tried even when the steps failed, and their own failure adds no warning.
    if (auto schedules = runner.run(kJobSchedules)) catalog.job_schedules = std::move(*schedules);
    catalog.time_zone = time_zone(runner);
}

} // namespace

// The server named inside a connection string wins over the server field, which is used when the
// string names none.
std::string sqlserver_server_key(const sql::Connection& connection) {
    std::string text = connection.server;
    if (const auto* string_auth = std::get_if<core::sqlserver::SqlAuth::ConnectionString>(&connection.auth.variant)) {
        if (auto named = sql::connection_string_server(string_auth->value.reveal())) text = std::move(*named);
    }
    return core::connectors::normalize_server(text);
}

sql::SqlServerCatalog read_sqlserver_catalog(platform::SqlServerClient& client, std::string server_key,
                                             const sql::ScanOptions& options, const ScanProgress& progress) {
    sql::SqlServerCatalog catalog;
    catalog.server = std::move(server_key);
    ScanStatements runner(client, catalog);
    if (auto linked = runner.run(kLinkedServers)) {
        catalog.linked_servers = std::move(*linked);
    } else if (!runner.lost()) {
        catalog.warnings.push_back("Could not list linked servers (" + core::model::fmt_core_error(linked.error()) +
                                   ").");
    }
    // Databases not reached before a loss get no entry in the catalog at all.
    for (const std::string& name : options.databases) {
        if (runner.lost()) break;
        read_database(runner, catalog, name, progress);
    }
    // Uptime is asked for only when some database returned usage rows; otherwise uptime_days stays
    // unset by this function.
    const bool any_usage =
        std::ranges::any_of(catalog.databases, [](const auto& database) { return !database.usage.empty(); });
    if (any_usage && !runner.lost()) {
        if (auto uptime = runner.run(kUptime)) catalog.uptime_days = day_count(first_cell(*uptime));
    }
    if (options.include_agent_jobs && !runner.lost()) read_agent(runner, catalog, progress);
    return catalog;
}

core::model::CoreResult<SqlServerScan>
sqlserver_scan_body(const sql::Connection& connection, const sql::ScanOptions& options, const ScanProgress& progress) {
    auto client = TRY(sqlserver_connect(connection));
    auto catalog = read_sqlserver_catalog(*client, sqlserver_server_key(connection), options, progress);
    // Closes the connection before the mapping, which works from the rows already held.
    client.reset();
    progress("Tracing lineage through procedures and views\u2026");
    // Taken out before the catalog is moved: import is initialized before warnings, so reading
    // them from the catalog there would touch a moved-from object.
    std::vector<std::string> warnings = std::move(catalog.warnings);
    // Handed over, so each statement's rows are let go of as soon as they are mapped.
    SqlServerScan scan{.import = sql::map_sqlserver_catalog(std::move(catalog), options),
                       .warnings = std::move(warnings)};
    return scan;
}

} // namespace quav::app::connectors::sqlserver
