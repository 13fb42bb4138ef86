/*
 * Reads a live database's catalogue and turns it into elements and relationships for the model.
 * import_postgres opens one connection, runs the catalogue statements in order, and feeds each
 * answer through postgres_result_block into a single import that grows with every statement. Once
 * the connection is closed, the lineage builder works on the collected rows alone. Notes gathered
 * on the way become the warnings. The same path serves PostgreSQL and Redshift, with the redshift
 * flag choosing statements, names and element kind.
 */
#include "app/connectors/postgres_import.hpp"

#include "base/unicode_text.hpp"
#include "core/warehouses/metadata_sql.hpp"
#include "core/warehouses/warehouse_import.hpp"
#include "core/warehouses/warehouse_lineage.hpp"
#include "core/warehouses/warehouse_rows.hpp"
#include "platform/postgres_client.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace quav::app::connectors {

namespace {

namespace wh = core::warehouses;
using core::model::CoreError;
using core::model::CoreResult;

// The return after the switch covers a value outside the enum and picks the strictest level, so an
// unexpected setting never weakens the connection.
platform::PgTls tls_of(core::sources::TlsLevel level) {
    switch (level) {
    case core::sources::TlsLevel::disable: return platform::PgTls::disable;
    case core::sources::TlsLevel::prefer: return platform::PgTls::prefer;
    case core::sources::TlsLevel::require: return platform::PgTls::require;
    }
    return platform::PgTls::require;
}

} // namespace

// Plain text to this machine itself (a loopback address, a Unix socket) is no exposure.
bool plain_connection_note_needed(std::string_view host, bool encrypted) {
    if (encrypted) return false;
    return host != "localhost" && !host.starts_with("127.") && host != "::1" && !host.starts_with('/');
}

// Upper-casing gives the row reader one spelling of each column, since PostgreSQL folds unquoted
// names to lower case: table_name becomes TABLE_NAME. Cell values stay as they are.
wh::ResultBlock postgres_result_block(std::vector<std::string> columns, std::vector<std::vector<std::string>> rows) {
    wh::ResultBlock block;
    block.header.reserve(columns.size());
    for (const auto& name : columns) block.header.push_back(base::to_upper(name));
    block.rows = std::move(rows);
    return block;
}

CoreResult<wh::WarehouseRead> import_postgres(const core::sources::PgConn& connection, const Progress& progress) {
    // Blanks typed around these three are dropped. The password is passed on untouched, because
    // blanks may belong to it.
    const std::string host(base::trim_white_space(connection.host));
    const std::string database(base::trim_white_space(connection.database));
    const std::string user(base::trim_white_space(connection.user));
    // Comes before the first progress call, so incomplete input neither reports progress nor opens
    // a connection.
    if (host.empty() || database.empty() || user.empty())
        return std::unexpected(CoreError::input("enter the host, database and user"));
    const std::string platform_name = connection.redshift ? "Redshift" : "PostgreSQL";

    progress("Connecting to " + platform_name + " at " + host + "\u2026");
    auto opened = platform::PgConnection::open({.host = host,
                                                .port = connection.effective_port(),
                                                .database = database,
                                                .user = user,
                                                .password = connection.password.reveal(),
                                                .tls = tls_of(connection.tls_level()),
                                                .trust = connection.trust,
                                                .application_name = "Ruvek",
                                                .connect_timeout_seconds = 15,
                                                .extra_ca_file = {}});
    if (!opened) {
        std::string text = platform_name + ": " + opened.error().text();
        // The client's words name SSL, not the setting that chose it, which the user can change.
        if (text.find("does not support SSL") != std::string::npos)
            text += ". This server takes no encrypted connections: set Encryption to \"prefer\" or \"disable\" to "
                    "connect without TLS.";
        return std::unexpected(CoreError::api(std::move(text)));
    }
    auto& client = **opened;

    auto import = wh::new_warehouse_import(platform_name, host,
                                           connection.redshift ? core::model::ElementKind::data_warehouse
                                                               : core::model::ElementKind::server,
                                           database, "public");
    std::vector<std::string> notes;
    if (plain_connection_note_needed(host, client.encrypted())) notes.emplace_back("Connected without TLS.");
    // Statements that need a newer catalogue are not sent to an older server, whose error would
    // name a missing column instead of what is missing.
    std::uint32_t version = 0;
    // A server answering 150004 is major version 15. If the query fails or returns no number,
    // version stays 0, meaning unknown, and no statement is held back for its age.
    if (auto shown = client.query("show server_version_num"); shown && !shown->rows.empty() && !shown->rows[0].empty())
        version = static_cast<std::uint32_t>(std::strtoul(shown->rows[0][0].c_str(), nullptr, 10));
    for (const auto& statement : wh::postgres_catalog_queries(connection.redshift)) {
        // With since_version 160000 and version 150004 the statement is skipped, and dividing by
        // 10000 gives the 16 and 15 in the note.
        if (version != 0 && statement.since_version > version) {
            notes.push_back("Skipped " + statement.label + ": not available before " + platform_name + " " +
                            std::to_string(statement.since_version / 10000) + " (this server runs " +
                            std::to_string(version / 10000) + ")");
            continue;
        }
        progress("Reading " + statement.label + "\u2026");
        auto rows = client.query(statement.sql);
        if (!rows) {
            // A failed required statement drops everything read so far; an optional one costs only
            // its own rows and leaves a note.
            if (statement.required)
                return std::unexpected(
                    CoreError::api(platform_name + " " + statement.label + ": " + rows.error().text()));
            notes.push_back("Skipped " + statement.label + ": " + rows.error().text());
            continue;
        }
        wh::read_warehouse_rows(import, postgres_result_block(std::move(rows->columns), std::move(rows->rows)));
    }
    // Ends the session before the lineage work. The client reference dangles from here on and must
    // not be used.
    opened->reset();

    // The summary counts what was read, so it can be made only after the loop, yet it must stand
    // first.
    notes.insert(notes.begin(), wh::warehouse_import_summary(import));
    wh::WarehouseRead read;
    read.import = wh::build_warehouse_lineage(import, connection.redshift ? "redshift" : "postgres");
    read.warnings = std::move(notes);
    return read;
}

} // namespace quav::app::connectors
