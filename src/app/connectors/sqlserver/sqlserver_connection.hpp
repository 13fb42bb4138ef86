// Opening a SQL Server connection from what the pages send, running one statement on it, and
// the database listing behind "Connect". FreeTDS has no access-token sign-in, so the Entra and
// Azure command-line methods are refused before anything is run or sent.
#pragma once

#include "core/connectors/element_builders.hpp"
#include "core/model/core_error.hpp"
#include "core/sqlserver/sqlserver_records.hpp"
#include "platform/sqlserver_client.hpp"

#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace quav::app::connectors::sqlserver {

inline constexpr std::string_view kSqlServerEntraRefusal =
    "Entra ID sign-in is not supported for SQL Server in this build; use a SQL login";

// The client settings a connection asks for: the server text's host, port and instance (or the
// connection string's own), the sign-in, trust and the program's name.
[[nodiscard]] core::model::CoreResult<platform::SqlServerSettings>
sqlserver_settings(const core::sqlserver::Connection& connection, std::string& password_holder);

[[nodiscard]] core::model::CoreResult<std::unique_ptr<platform::SqlServerClient>>
sqlserver_connect(const core::sqlserver::Connection& connection);

[[nodiscard]] core::model::CoreResult<core::connectors::SqlRows> sqlserver_query_rows(platform::SqlServerClient& client,
                                                                                      const std::string& sql);

struct SqlServerDatabases {
    std::string version;
    std::vector<std::string> databases;
};

// Version and edition, then the online user databases in the server's order; the connection is
// closed on every path.
[[nodiscard]] core::model::CoreResult<SqlServerDatabases>
list_sqlserver_databases(const core::sqlserver::Connection& connection);

} // namespace quav::app::connectors::sqlserver
