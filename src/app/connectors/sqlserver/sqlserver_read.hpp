// The read of one SQL Server scan: over one connection, the linked servers, each chosen
// database's catalogue and table usage, the uptime, and SQL Agent jobs with the server's time
// zone, gathered as rows into one catalogue. Only the connection can fail it: every other
// statement that fails becomes a warning, or is passed over, and the read goes on. A
// connection that dies mid-way stops the read with one warning instead of one per statement.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"
#include "core/sqlserver/sqlserver_catalog.hpp"
#include "core/sqlserver/sqlserver_records.hpp"
#include "platform/sqlserver_client.hpp"

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace quav::app::connectors::sqlserver {

using ScanProgress = std::function<void(const std::string&)>;

// The normalised server every id is built from: a connection string's Server, Address or Data
// Source as written, else the connection's server text.
[[nodiscard]] std::string sqlserver_server_key(const core::sqlserver::Connection& connection);

[[nodiscard]] core::sqlserver::SqlServerCatalog read_sqlserver_catalog(platform::SqlServerClient& client,
                                                                       std::string server_key,
                                                                       const core::sqlserver::ScanOptions& options,
                                                                       const ScanProgress& progress);

struct SqlServerScan {
    core::merge::ImportResult import;
    std::vector<std::string> warnings;
};

// Connect, read, close, then map; the failure when the connection could not be opened.
[[nodiscard]] core::model::CoreResult<SqlServerScan> sqlserver_scan_body(const core::sqlserver::Connection& connection,
                                                                         const core::sqlserver::ScanOptions& options,
                                                                         const ScanProgress& progress);

} // namespace quav::app::connectors::sqlserver
