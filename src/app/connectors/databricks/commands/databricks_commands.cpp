/*
 * Answers the Databricks commands by joining the stored connection, the workspace readers and the
 * merge into the model. Connecting stores a client in the shared state; the listings, the search,
 * the sync and the ML scan copy it out before their first request and fail when there is none.
 * Requests are parsed through the JSON records declared here, and errors of the core become the
 * command's error text. The sync merges and writes its reply itself, while the ML scan hands a
 * reading function to the shared import command.
 */
#include "app/connectors/databricks/commands/databricks_commands.hpp"

#include "app/commands/import_tail.hpp"
#include "app/connectors/databricks/databricks_records.hpp"
#include "app/connectors/databricks/databricks_state.hpp"
#include "app/connectors/databricks/dbx_auth.hpp"
#include "app/connectors/databricks/dbx_connection.hpp"
#include "app/connectors/databricks/dbx_rows.hpp"
#include "app/connectors/databricks/dbx_statement.hpp"
#include "app/connectors/databricks/dbx_sync.hpp"
#include "app/connectors/databricks/jobs_stage.hpp"
#include "app/connectors/databricks/ml_read.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "core/allocation.hpp"
#include "core/code/scan_pipeline.hpp"
#include "core/databricks/known_tables.hpp"
#include "core/databricks/ml_mapping.hpp"
#include "core/databricks/queries.hpp"
#include "core/merge/import_reply.hpp"

#include <fmt/format.h>

#include <memory>

namespace quav::app::connectors::databricks {

using commands::merge_import_locked;
using commands::write_document_snapshot;

namespace {

namespace dbx = connectors::databricks;

struct CatalogRequest {
    std::string catalog;
};
struct TablesRequest {
    std::string catalog;
    std::string schema;
};
struct SearchRequest {
    std::string warehouse;
    std::string text;
};

// The pointer is never read; its type alone picks the overload for a request. The description is
// built on the first call and lives as long as the program, so a reference to it can be returned.
const base::json::RecordDesc& json_record(const CatalogRequest*) {
    static const auto desc = base::json::make_record(
        "CatalogRequest", {base::json::field<&CatalogRequest::catalog>("catalog", base::json::Need::required)});
    return desc;
}
const base::json::RecordDesc& json_record(const TablesRequest*) {
    static const auto desc = base::json::make_record(
        "TablesRequest", {base::json::field<&TablesRequest::catalog>("catalog", base::json::Need::required),
                          base::json::field<&TablesRequest::schema>("schema", base::json::Need::required)});
    return desc;
}
const base::json::RecordDesc& json_record(const SearchRequest*) {
    static const auto desc = base::json::make_record(
        "SearchRequest", {base::json::field<&SearchRequest::warehouse>("warehouse", base::json::Need::required),
                          base::json::field<&SearchRequest::text>("text", base::json::Need::required)});
    return desc;
}

// Returns a copy of the client, not the shared pointer, so the caller's requests do not depend on
// what happens to the stored connection afterwards. Without a connection the result is the error
// that tells the user to connect first.
core::model::CoreResult<dbx::DbxClient> connected_client(AppStates& states) {
    auto connection = TRY(core::databricks::dbx_client_or_error(databricks_state(states)));
    return *connection.client;
}

// Shared by the schema and table listings. `member` names the array in the service's answer that
// holds the objects, and a missing connection ends the call before a request is sent.
CommandResult listing(AppStates& states, std::string_view path, std::string_view member, const dbx::QueryPairs& query) {
    const auto client = TRY_MAP(connected_client(states), core::model::fmt_core_error);
    auto objects = TRY_MAP(dbx::dbx_list_objects(client, path, member, query), core::model::fmt_core_error);
    return dbx::to_json_name_list(objects);
}

constexpr std::string_view kNoModelsWarning =
    "No registered models found in Unity Catalog for the catalogs chosen (or you lack USE/EXECUTE on them).";

// Runs on the connectors' pool; the client was copied before, so no state lock is held here.
core::model::CoreResult<ImportRead> read_ml_assets(AppHandle& app, const dbx::DbxClient& client,
                                                   const core::databricks::MlOptions& options) {
    const auto progress = progress_callback(app);
    auto assets = TRY(dbx::dbx_ml_import(client, options, progress));

    // Stays empty when no training source was read, and the mapping is then called without a code
    // scan.
    std::optional<core::merge::ImportResult> code;
    if (!assets.training.empty()) {
        emit_progress(app, "Reading the training code…");
        std::vector<core::code::SourceFile> files;
        files.reserve(assets.training.size());
        // Name and content are copied, not moved, because `assets` is still counted and mapped
        // below.
        for (const auto& source : assets.training) files.push_back({source.name, source.content});
        code = core::code::scan_sources("ML training code", files, progress).import;
    }
    std::size_t versions = 0;
    for (const auto& model : assets.models) versions += model.versions.size();

    std::vector<std::string> warnings;
    // The counts must stay the first warning, as the command promises. One model with two
    // versions, one endpoint and one notebook gives "1 model(s), 2 version(s), 1 endpoint(s), 1
    // training source(s)."
    warnings.push_back(fmt::format("{} model(s), {} version(s), {} endpoint(s), {} training source(s).",
                                   assets.models.size(), versions, assets.endpoints.size(), assets.training.size()));
    // The reader's own warnings are moved out here, so from now on their texts are found in
    // `warnings` and not in `assets`.
    std::ranges::move(assets.warnings, std::back_inserter(warnings));
    if (assets.models.empty()) warnings.emplace_back(kNoModelsWarning);
    auto import = core::databricks::map_ml_assets(assets, std::move(code));
    // Announced before returning, because the merge itself starts after this function has handed
    // over its import.
    emit_progress(app, "Merging into the model…");
    return ImportRead{std::move(import), std::move(warnings)};
}

} // namespace

// A failure in connect_workspace returns before the store, so an earlier connection stays in use.
// The reply is a separate part of the result and remains valid after the client has been moved
// out.
CommandResult dbx_connect(CommandCall& call) {
    const auto request = TRY(call.request<DbxConnectRequest>());
    auto connected = TRY_MAP(dbx::connect_workspace(request.credentials), core::model::fmt_core_error);
    auto client = std::make_shared<dbx::DbxClient>(std::move(connected.client));
    // Host and token are copied from the client next to the shared pointer, so the state can give
    // them out without going through the client.
    databricks_state(call.states).store({.host = client->host, .token = client->token(), .client = client});
    return base::json::to_text(connected.reply, base::json::Layout::compact);
}

CommandResult dbx_disconnect(CommandCall& call) {
    core::databricks::dbx_disconnect(databricks_state(call.states));
    return std::string(kNullReply);
}

// Needs no connection and ignores its call. It writes three chosen fields of each profile, so a
// token cannot slip into the reply through a new field of the profile type.
CommandResult dbx_profiles(CommandCall&) {
    const auto path = dbx::dbx_config_path();
    base::json::Writer writer;
    writer.begin_object();
    writer.key("config_path");
    // Without a path the key is still written, as null, so the reply keeps its shape.
    if (path) writer.string(path->string());
    else writer.null();
    writer.key("profiles");
    writer.begin_array();
    for (const auto& profile : dbx::list_profiles()) {
        writer.begin_object();
        writer.key("name");
        writer.string(profile.name);
        writer.key("host");
        writer.string(profile.host);
        writer.key("auth");
        writer.string(profile.auth);
        writer.end_object();
    }
    writer.end_array();
    writer.end_object();
    return writer.take();
}

CommandResult dbx_schemas(CommandCall& call) {
    const auto request = TRY(call.request<CatalogRequest>());
    return listing(call.states, "/api/2.1/unity-catalog/schemas", "schemas", {{"catalog_name", request.catalog}});
}

CommandResult dbx_tables(CommandCall& call) {
    const auto request = TRY(call.request<TablesRequest>());
    // The reply carries no columns, so the service is asked to leave them out of its answer.
    return listing(call.states, "/api/2.1/unity-catalog/tables", "tables",
                   {{"catalog_name", request.catalog}, {"schema_name", request.schema}, {"omit_columns", "true"}});
}

CommandResult dbx_search(CommandCall& call) {
    const auto request = TRY(call.request<SearchRequest>());
    // The text is checked before the connection: a refused search needs no workspace.
    auto sql = TRY_MAP(core::databricks::search_tables_sql(request.text, 300), core::model::fmt_core_error);
    const auto client = TRY_MAP(connected_client(call.states), core::model::fmt_core_error);
    auto rows = TRY_MAP(dbx::dbx_execute_statement(client, request.warehouse, sql), core::model::fmt_core_error);
    // The rows are turned into the same object list that the listings use, so the picker reads one
    // shape from all three commands.
    return dbx::to_json_name_list(dbx::collect_object_infos(rows));
}

// Reads the catalog with no document lock held across the requests, then merges in one step. A
// failure before the merge returns with the model untouched.
CommandResult dbx_sync(CommandCall& call) {
    auto request = TRY(call.request<DbxSyncRequest>());
    core::databricks::SyncOptions& options = request.options;
    // Unless all columns are asked for, the sync learns which tables the model already has and can
    // skip the columns of unchanged ones. The lock is a temporary that ends with this statement,
    // so it is not held while the workspace answers.
    if (!options.all_columns)
        options.known_tables = core::databricks::known_uc_tables(call.states.document.lock()->model);
    const auto client = TRY_MAP(connected_client(call.states), core::model::fmt_core_error);

    AppHandle& app = call.app;
    // Borrows the app by reference, which holds because the sync runs to its end inside this call.
    const dbx::DbxProgress progress = [&app](std::string_view text) { dbx::emit_dbx_progress(app, text); };
    auto synced =
        TRY_MAP(dbx::dbx_sync_catalog(client, options, progress, dbx::SyncSteps{.jobs_stage = dbx::read_jobs_stage}),
                core::model::fmt_core_error);

    progress("Merging into the model and laying out views…");
    // The result is moved into the merge while the stats stay in `synced` for the reply.
    auto merged = TRY_MAP(merge_import_locked(call.states, std::move(synced.result), {}), core::model::fmt_core_error);
    // The sync's rows and the import result are gone, and the heap keeps their pages as long as
    // the model itself; the reply's text comes on top of whatever is resident now.
    core::release_free_memory();
    // The closure owns the merged result and the stats, so it needs nothing local to this
    // function. It is mutable because writing moves the summaries out, which means it can produce
    // the reply only once.
    return commands::written_as_sent(
        [merged = std::move(merged), stats = std::move(synced.stats)](base::json::Writer& writer) mutable {
            core::merge::ImportReply reply;
            reply.summary = std::move(merged.summary);
            reply.written_summary = std::move(merged.written_summary);
            // The two callbacks borrow from the closure, so they must be run before it is left;
            // write_import_reply is called right below for that.
            reply.snapshot = [&](base::json::Writer& out) { write_document_snapshot(out, merged.snapshot); };
            reply.stats = [&](base::json::Writer& out) { base::json::write(out, stats); };
            core::merge::write_import_reply(writer, std::move(reply));
        });
}

CommandResult dbx_ml_scan(CommandCall& call) {
    auto request = TRY(call.request<DbxMlScanRequest>());
    // Refused at once, before the run is queued, so no progress is sent without a connection.
    auto client = TRY_MAP(connected_client(call.states), core::model::fmt_core_error);
    // Client and options move into the closure so the queued run owns them; the app is borrowed.
    return run_import_command(call, [&app = call.app, client = std::move(client),
                                     options = std::move(request.options)]() {
        return read_ml_assets(app, client, options);
    });
}

} // namespace quav::app::connectors::databricks
