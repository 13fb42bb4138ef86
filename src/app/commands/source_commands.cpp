/*
 * Parses two JSON commands and passes them on to the import and warehouse code. An import request
 * goes with its source into a closure for the shared import runner, and the closure picks the
 * reader by the variant the source holds. Both readers give the same result type, brought to one
 * shape before it is returned. The other command answers directly with a text for the product.
 */
#include "app/commands/source_commands.hpp"

#include "app/commands/connector_requests.hpp"
#include "app/connectors/postgres_import.hpp"
#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/warehouses/metadata_sql.hpp"
#include "core/warehouses/pasted_warehouse.hpp"

#include <nlohmann/json.hpp>

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct SourceSqlRequest {
    std::string product;
};

const json::RecordDesc& json_record(const SourceSqlRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "SourceSqlRequest", {json::field<&SourceSqlRequest::product>("product", json::Need::required)});
    return desc;
}

// Taken by value, so that both parts can be moved out instead of copied.
ImportRead as_import_read(core::warehouses::WarehouseRead read) {
    return {std::move(read.import), std::move(read.warnings)};
}

} // namespace

std::expected<ImportRead, std::string> import_source(const core::sources::Source& source,
                                                     const std::function<void(const std::string&)>& progress) {
    using Source = core::sources::Source;
    if (const auto* pg = std::get_if<core::sources::PgConn>(&source.variant)) {
        auto read = connectors::import_postgres(*pg, progress);
        if (!read) return std::unexpected(core::repo::fmt_connector_error(read.error()));
        return as_import_read(std::move(*read));
    }
    if (const auto* pasted = std::get_if<Source::Pasted>(&source.variant)) {
        auto read =
            core::warehouses::import_pasted_warehouse(pasted->product, pasted->host, pasted->database, pasted->text);
        if (!read) return std::unexpected(core::repo::fmt_connector_error(read.error()));
        return as_import_read(std::move(*read));
    }
    // Reached by every variant other than the two tested above.
    return std::unexpected(std::string("this source cannot be imported in this build yet"));
}

CommandResult source_import(CommandCall& call) {
    auto request = TRY(call.request<SourceImportRequest>());
    // The closure owns the request but only refers to the app, which must outlive the run.
    return run_import_command(call, [&app = call.app, request = std::move(request)]() {
        return import_source(request.source, progress_callback(app));
    });
}

CommandResult source_sql(CommandCall& call) {
    const auto request = TRY(call.request<SourceSqlRequest>());
    // Dumped as a JSON string, so quotes and line breaks in the text arrive escaped.
    return json::Value(core::warehouses::source_sql(request.product)).dump();
}

} // namespace quav::app::commands
