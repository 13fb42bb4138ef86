/*
 * Turns a connection into client settings, opens a client with them and runs statements through
 * it, handing client failures back as SQL Server errors. The password travels through a string
 * owned by sqlserver_connect, which wipes it once the open attempt is over, whatever its outcome.
 * The database listing builds on the same connect and query functions.
 */
#include "app/connectors/sqlserver/sqlserver_connection.hpp"

#include "base/secret.hpp"
#include "base/try.hpp"
#include "core/sqlserver/connection_text.hpp"

#include <variant>

namespace quav::app::connectors::sqlserver {

namespace {

using core::model::CoreError;

using core::model::CoreResult;
using core::sqlserver::SqlAuth;

// SERVERPROPERTY returns sql_variant, which cannot be joined with +, so both parts are cast to
// text first.
constexpr std::string_view kVersionQuery = "SELECT CAST(SERVERPROPERTY('ProductVersion') AS NVARCHAR(50)) + ' ' + "
                                           "CAST(SERVERPROPERTY('Edition') AS NVARCHAR(100))";
// State 0 is an online database; one that is restoring or offline is not listed.
constexpr std::string_view kDatabasesQuery =
    "SELECT name FROM sys.databases WHERE state = 0 AND name NOT IN ('master','tempdb','model','msdb') ORDER BY name";

void set_address(platform::SqlServerSettings& settings, const core::sqlserver::ServerAddress& address) {
    settings.host = address.host;
    settings.port = address.port;
    settings.instance = address.instance;
}

} // namespace

// The password goes into password_holder, which the caller owns and has to wipe. Integrated
// sign-in outside a connection string, and every error return, leave the holder as it was passed
// in.
CoreResult<platform::SqlServerSettings> sqlserver_settings(const core::sqlserver::Connection& connection,
                                                           std::string& password_holder) {
    platform::SqlServerSettings settings;
    settings.application_name = "Ruvek";
    const auto& method = connection.auth.variant;
    if (std::holds_alternative<SqlAuth::AzureCli>(method) || std::holds_alternative<SqlAuth::Entra>(method))
        return std::unexpected(CoreError::sign_in(std::string(kSqlServerEntraRefusal)));
    if (const auto* text = std::get_if<SqlAuth::ConnectionString>(&method)) {
        auto read = TRY_MAP(core::sqlserver::read_connection_string(text->value.reveal()),
                            [](const CoreError& error) { return CoreError::sql_server(error.detail); });
        set_address(settings, read.server);
        // Any sign-in other than integrated is treated as a SQL login.
        settings.sign_in = read.sign_in == core::sqlserver::StringSignIn::integrated ? platform::SqlSignIn::kerberos
                                                                                     : platform::SqlSignIn::sql_login;
        settings.user = read.user;
        password_holder = std::string(read.password.reveal());
        settings.database = read.database;
        settings.trust_server_certificate = read.trust_server_certificate;
    } else {
        set_address(settings, core::sqlserver::parse_server_text(connection.server));
        // A SQL login leaves sign_in at the default of the settings. Whatever method is left over
        // signs in through Kerberos, so a method added to SqlAuth needs a branch of its own.
        if (const auto* login = std::get_if<SqlAuth::SqlLogin>(&method)) {
            settings.user = login->user;
            password_holder = std::string(login->password.reveal());
        } else {
            settings.sign_in = platform::SqlSignIn::kerberos;
        }
    }
    // The flag can only add trust: a connection string that already asks for it keeps it when the
    // flag is false.
    if (connection.trust_server_certificate) settings.trust_server_certificate = true;
    settings.password = password_holder;
    return settings;
}

CoreResult<std::unique_ptr<platform::SqlServerClient>>
sqlserver_connect(const core::sqlserver::Connection& connection) {
    std::string password;
    auto settings = sqlserver_settings(connection, password);
    // Written out instead of using TRY, because the password has to be wiped before returning.
    if (!settings) {
        base::wipe(password);
        return std::unexpected(std::move(settings.error()));
    }
    auto client = platform::SqlServerClient::open(*settings);
    // Has to follow open, which needs the password, and precede the check below, so that success
    // and failure both pass through it.
    base::wipe(password);
    if (!client) return std::unexpected(CoreError::sql_server(client.error().text()));
    return std::move(*client);
}

CoreResult<core::connectors::SqlRows> sqlserver_query_rows(platform::SqlServerClient& client, const std::string& sql) {
    return TRY_MAP(client.query_rows(sql), [](const CoreError& error) { return CoreError::sql_server(error.text()); });
}

core::model::CoreResult<SqlServerDatabases> list_sqlserver_databases(const core::sqlserver::Connection& connection) {
    auto client = TRY(sqlserver_connect(connection));
    const auto version = TRY(sqlserver_query_rows(*client, std::string(kVersionQuery)));
    auto names = TRY(sqlserver_query_rows(*client, std::string(kDatabasesQuery)));
    client.reset();
    SqlServerDatabases listing;
    // No row, no cell or a NULL leaves the version empty without failing the listing, whereas a
    // failed query ends it.
    if (!version.empty() && !version[0].empty() && version[0][0]) listing.version = *version[0][0];
    for (const core::connectors::SqlRow row : names)
        if (!row.empty() && row[0]) listing.databases.emplace_back(*row[0]);
    return listing;
}

} // namespace quav::app::connectors::sqlserver
