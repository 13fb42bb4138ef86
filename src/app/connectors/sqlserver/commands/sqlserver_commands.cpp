/*
 * Both handlers parse the request first and return at once when that fails. The parsed request
 * then moves into a shared pointer captured by the lambda given to a runner, which keeps it alive
 * for as long as the lambda exists. The listing is written out as JSON here, while the scan hands
 * its import and warnings to the import runner.
 */
#include "app/connectors/sqlserver/commands/sqlserver_commands.hpp"

#include "app/connectors/sqlserver/sqlserver_connection.hpp"
#include "app/connectors/sqlserver/sqlserver_read.hpp"
#include "app/connectors/sqlserver/sqlserver_records.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"

#include <memory>

namespace quav::app::connectors::sqlserver {

namespace json = base::json;

CommandResult sql_databases(CommandCall& call) {
    auto parsed = TRY(call.request<SqlDatabasesRequest>());
    auto request = std::make_shared<SqlDatabasesRequest>(std::move(parsed));
    return run_connector_command(call, [request]() -> CommandResult {
        auto listing = TRY_MAP(list_sqlserver_databases(request->connection), core::model::fmt_core_error);
        json::Writer writer;
        writer.begin_object();
        writer.key("version");
        writer.string(listing.version);
        writer.key("databases");
        writer.begin_array();
        for (const std::string& name : listing.databases) writer.string(name);
        writer.end_array();
        writer.end_object();
        return writer.take();
    });
}

CommandResult sql_scan(CommandCall& call) {
    auto parsed = TRY(call.request<SqlScanRequest>());
    auto request = std::make_shared<SqlScanRequest>(std::move(parsed));
    // Captures the app by reference and not the call itself, so the app must outlive this lambda
    // while the call need not.
    return run_import_command(call, [&app = call.app, request]() -> core::model::CoreResult<ImportRead> {
        auto scan = TRY(sqlserver_scan_body(request->connection, request->options, progress_callback(app)));
        return ImportRead{std::move(scan.import), std::move(scan.warnings)};
    });
}

} // namespace quav::app::connectors::sqlserver
